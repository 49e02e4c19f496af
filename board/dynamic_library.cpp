#include "dynamic_library.h"

#ifdef _WIN32

#include <windows.h>

DynamicLibrary openLibrary(const char* fileName) {
    // Only the application's folder and the system folder are searched: a DLL
    // planted in the current working directory must never be picked up.
    return reinterpret_cast<DynamicLibrary>(
        LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}

LibrarySymbol findLibrarySymbol(DynamicLibrary library, const char* name) {
    return reinterpret_cast<LibrarySymbol>(GetProcAddress(static_cast<HMODULE>(library), name));
}

const char* platformUsbLibraryName() {
    return "libusb0.dll";
}

#else

#include <dlfcn.h>

DynamicLibrary openLibrary(const char* fileName) {
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

LibrarySymbol findLibrarySymbol(DynamicLibrary library, const char* name) {
    return reinterpret_cast<LibrarySymbol>(dlsym(library, name));
}

const char* platformUsbLibraryName() {
    return "libusb-0.1.so.4";
}

#endif
