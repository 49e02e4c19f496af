/*
 * Preloading and library search are settled when a process starts, so this changes the environment
 * and executes the same binary again, whose second pass through the check returns.
 */
#include "mock_environment.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* PRELOAD = "libumockdev-preload.so.0";

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();
// The AddressSanitizer runtime this program was linked with.
std::string sanitizerRuntime() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname) return info.dli_fname;
    return {};
}
#else
std::string sanitizerRuntime() {
    return {};
}
#endif

}  // namespace

std::string umockdevPreload() {
    std::string preload = sanitizerRuntime();
    // A space separates the list's entries; without a sanitizer runtime the value is the bare
    // library name.
    if (!preload.empty()) preload += ' ';
    return preload + PRELOAD;
}

void runUnderUmockdev(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    // Holds after the restart, which prevents an endless loop; even an empty LD_LIBRARY_PATH
    // counts as set.
    if (preload && std::strstr(preload, PRELOAD) && !std::getenv("LD_LIBRARY_PATH")) return;

    setenv("LD_PRELOAD", umockdevPreload().c_str(), 1);
    unsetenv("LD_LIBRARY_PATH");
    execv("/proc/self/exe", argv);
    std::perror("cannot restart under umockdev");
    std::exit(2);
}

const char* loadedLibraryPath(const char* fileName) {
    // RTLD_NOLOAD loads nothing but takes a reference, hence the dlclose; the returned path is the
    // loader's memory, valid while the library stays loaded.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return "";
    link_map* map = nullptr;
    const char* path = dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "";
    dlclose(library);
    return path;
}
