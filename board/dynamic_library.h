// The platform's dynamic loader and the few other things that differ between
// Windows and Linux. All platform #ifdefs of the board link live in its .cpp.
#pragma once

using DynamicLibrary = void*;
using LibrarySymbol = void (*)();

// Loads a shared library by file name; null when it cannot be loaded.
// A library that is already loaded is returned again.
DynamicLibrary openLibrary(const char* fileName);

// Looks up an exported function; null when the library has no such entry.
LibrarySymbol findLibrarySymbol(DynamicLibrary library, const char* name);

// File name of the libusb 0.1 library on this platform.
const char* platformUsbLibraryName();
