#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"

// The C runtime's own split of the command line, as it gives a wmain() its
// arguments; msvcrt.dll exports it, no header declares it.
struct StartupInfo {
    int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                              StartupInfo* startup);

namespace {

std::atomic<bool> stopAsked{false};
// Set and waited on while a stop request waits for the program's end.
HANDLE stopEvent = nullptr;
HANDLE stoppedEvent = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI noteStop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            stopAsked = true;
            SetEvent(stopEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process once this returns: hold it until
            // the file is closed (the system allows a few seconds).
            stopAsked = true;
            SetEvent(stopEvent);
            WaitForSingleObject(stoppedEvent, 4000);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    StartupInfo startup{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 || !wide)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(length > 0 ? static_cast<size_t>(length) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
        argument.pop_back();  // the terminating null
        arguments.push_back(argument);
    }
    return arguments;
}

void watchConsoleRequests() {
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(noteStop, TRUE);
    // The rows carry their own line ends.
    _setmode(_fileno(stdout), _O_BINARY);
}

bool stopRequested() {
    return stopAsked;
}

bool takeReopenRequest() {
    return false;  // no such request on Windows
}

void waitUntil(std::chrono::steady_clock::time_point moment) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(moment - steady_clock::now());
    if (left.count() > 0 && !stopAsked) WaitForSingleObject(stopEvent, static_cast<DWORD>(left.count()));
}

void confirmStopped() {
    if (stoppedEvent) SetEvent(stoppedEvent);
}

int writeStandardOutput(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const int n = _write(_fileno(stdout), text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool standardErrorIsTheJournal() {
    return false;  // no journal on Windows
}
