// Under wine, the script runs as a Linux program started from the Windows
// one. wine gives no handle to wait on such a program and does not connect
// its output to a pipe, so it writes its output into a file, and a second
// file, its exit status, said last, tells that it has ended.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "poll_until.h"
#include "temporary_folder.h"
#include "workbook_dump.h"

namespace {

std::wstring widened(const std::string& text) {
    return std::filesystem::u8path(text).wstring();
}

// The Linux path of a Windows one; empty when not under wine.
std::string unixPath(const std::string& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!unixFileName) return "";
    char* name = unixFileName(widened(path).c_str());
    if (!name) return "";
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string dumpWorkbook(const std::string& path) {
    TemporaryFolder folder("workbook-dump");
    const std::string workbook = unixPath(path), output = unixPath(folder.path() + "/dump");
    if (workbook.empty() || output.empty()) {
        std::fprintf(stderr, "dumpWorkbook: no Linux path for %s (not under wine?)\n", path.c_str());
        return "";
    }
    const std::wstring script =
        L"/usr/bin/python3 \\\"$1\\\" \\\"$2\\\" >\\\"$3\\\"; echo $? >\\\"$3.status.part\\\"; "
        L"mv \\\"$3.status.part\\\" \\\"$3.status\\\"";
    std::wstring command = L"Z:\\bin\\sh -c \"" + script + L"\" sh \"" + widened(XLSX_DUMP_SCRIPT) + L"\" \"" +
                           widened(workbook) + L"\" \"" + widened(output) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return "";
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    const std::filesystem::path status = std::filesystem::u8path(folder.path() + "/dump.status");
    if (!pollUntil([&] { return std::filesystem::exists(status); }, 60000)) return "";
    if (contentOf(status) != "0\n") return "";
    return contentOf(std::filesystem::u8path(folder.path() + "/dump"));
}
