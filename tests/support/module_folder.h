// The folder a loaded module (or, for null, the running program) lies in.
// Windows only.
#pragma once

#include <windows.h>

#include <string>

inline std::string moduleFolder(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    const std::string file(path, length);
    return file.substr(0, file.find_last_of("\\/"));
}
