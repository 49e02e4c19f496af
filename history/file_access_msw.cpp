// The file calls on Windows: the wide-character calls, with names from UTF-8.
#include "file_access.h"

// After file_access.h: iowin32.h needs the zip library's declarations first.
#include <minizip/iowin32.h>
#include <windows.h>

namespace {

std::wstring widened(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wide.size() - 1);  // the terminating zero
    return wide;
}

// The system's text for the last error, without its closing full stop.
std::string lastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 ? std::wstring(text, length) : L"system error " + std::to_wstring(error);
    LocalFree(text);
    while (!wide.empty() &&
           (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' '))
        wide.pop_back();
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

}  // namespace

std::FILE* openForReading(const std::string& path) {
    return _wfopen(widened(path).c_str(), L"rb");
}

std::string createNewFile(const std::string& path, bool& exists) {
    const HANDLE file =
        CreateFileW(widened(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    exists = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
    if (file == INVALID_HANDLE_VALUE) return lastErrorText();
    CloseHandle(file);
    return {};
}

std::string flushToDisk(const std::string& path) {
    const HANDLE file = CreateFileW(widened(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastErrorText();
    const bool flushed = FlushFileBuffers(file) != FALSE;
    const std::string reason = flushed ? std::string() : lastErrorText();
    CloseHandle(file);
    return reason;
}

std::string replaceFile(const std::string& from, const std::string& to) {
    // A plain rename refuses to replace a file on Windows.
    if (MoveFileExW(widened(from).c_str(), widened(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return lastErrorText();
}

void removeFile(const std::string& path) {
    DeleteFileW(widened(path).c_str());
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

unzFile openArchive(const std::string& path) {
    // The C library's fopen would take the name in the ANSI code page.
    zlib_filefunc64_def calls;
    fill_win32_filefunc64W(&calls);
    const std::wstring wide = widened(path);
    return unzOpen2_64(wide.c_str(), &calls);
}
