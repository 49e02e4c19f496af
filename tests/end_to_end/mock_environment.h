// Puts the running program under umockdev's preload library.
#pragma once

#include <string>

// When this process does not run under libumockdev-preload yet, or has a
// library path that could hand the board link another libusb than the
// system's, starts this same program again with the preload library and no
// library path, with the same arguments; does not return then. Under the
// sanitizers their runtime is preloaded first, as it has to come first.
void runUnderUmockdev(char** argv);

// The LD_PRELOAD value that puts a program built like this one under
// umockdev: the sanitizer runtime first when there is one, then the preload
// library.
std::string umockdevPreload();

// The path the platform loader resolved for the library loaded under this
// file name, or empty when it is not loaded.
const char* loadedLibraryPath(const char* fileName);
