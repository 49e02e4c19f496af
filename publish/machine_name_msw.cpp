/*
 * Asks Windows for the name in UTF-16 and converts it to UTF-8; a failed call or an empty name
 * gives "unknown".
 */
#include <windows.h>

#include <string>

#include "machine_name.h"

std::string machineName() {
    // The DNS host name, as `hostname` shows it, in UTF-8.
    wchar_t wide[256] = {};
    DWORD size = sizeof wide / sizeof wide[0];
    if (!GetComputerNameExW(ComputerNameDnsHostname, wide, &size) || size == 0) return "unknown";
    char utf8[1024] = {};
    // After success size excludes the terminating NUL, so none reaches the string.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), utf8, sizeof utf8, nullptr, nullptr);
    if (length <= 0) return "unknown";
    return std::string(utf8, static_cast<size_t>(length));
}
