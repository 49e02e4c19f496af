/*
 * Turns a module's file name and a symbol name into an address, keeping each opened handle so that
 * a module is opened once per process. A first request finds the folder from the running
 * executable, opens the file there and compares its version string before any other symbol is
 * looked up. Failures come back as null with a text in failure, and the one lock covers the whole
 * path.
 */
#include "module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "module_entries.h"

namespace {

std::mutex loading;
std::map<std::string, void*> loaded;  // under `loading`

// <the program's folder>/<PEGELBLICK_MODULE_DIR_FROM_PROGRAM>/, or empty.
std::string moduleFolder(std::string& failure) {
    char program[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        failure = std::string("cannot find the program's own folder: ") + std::strerror(errno);
        return {};
    }
    std::string path(program, static_cast<size_t>(length));
    // Keeps the last slash: /opt/x/bin/app gives /opt/x/bin/, to which the relative folder is
    // added.
    return path.substr(0, path.rfind('/') + 1) + PEGELBLICK_MODULE_DIR_FROM_PROGRAM + "/";
}

void* load(const std::string& module, std::string& failure) {
    const std::string folder = moduleFolder(failure);
    if (folder.empty()) return nullptr;
    const std::string path = folder + module;
    // Every symbol bound now: a library missing beneath the module fails here, with its name.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = why ? why : "cannot load " + path;
        return nullptr;
    }
    const auto* version = static_cast<const char*>(dlsym(handle, MODULE_VERSION_SYMBOL));
    if (!version || std::strcmp(version, PEGELBLICK_VERSION) != 0) {
        // An upgrade under a running program: the module's types may differ.
        failure =
            path + " belongs to another version of Pegelblick than " + PEGELBLICK_VERSION + ": start the program again";
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

void* moduleSymbol(const std::string& module, const char* symbol, std::string& failure) {
    std::lock_guard<std::mutex> lock(loading);
    // A failed load leaves a null handle in the map, so the next call tries again.
    void*& handle = loaded[module];
    if (!handle) handle = load(module, failure);
    if (!handle) return nullptr;
    void* address = dlsym(handle, symbol);
    if (!address) failure = module + " lacks " + symbol;
    return address;
}
