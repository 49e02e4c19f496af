// The platform's dynamic loader and the libusb 0.1 library's file name: what
// the board link does differently on Windows and Linux at run time, in one
// #ifdef of its .cpp. (Which header lays out the library's types is chosen in
// usb_abi.h; usb_library.cpp checks its table against usb.h on Linux.)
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
