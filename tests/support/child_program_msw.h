// A program run as a child of the test under Windows, the one way for every
// Windows test that runs a whole program: its command line quoted word by
// word, started in a folder of the test's choosing, standard output and
// error each through a pipe that a thread drains into memory, no standard
// input. The exit code is awaited with a time limit; a child still running
// at the end is terminated. The Windows counterpart of child_program.h.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ChildLaunch {
    // The program's path and its arguments, in UTF-8.
    std::vector<std::string> command;
    // The child's working directory; empty for the test's own.
    std::string workingDirectory;
};

inline std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

inline std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// One command line that the C runtime and CommandLineToArgvW split back into
// `words`: a word with a blank or a quote, or an empty one, goes in quotes;
// inside them a quote is escaped, and so are the backslashes right before a
// quote (the closing one included), since only there they escape.
inline std::string commandLineOf(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

class ChildProgram {
public:
    explicit ChildProgram(const ChildLaunch& launch) {
        if (launch.command.empty()) return;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
        if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return;
        if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
            CloseHandle(outRead), CloseHandle(outWrite);
            return;
        }
        // Only the child's ends are inherited, or the pipes would stay open
        // after it ends.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        std::wstring line = wideOf(commandLineOf(launch.command));
        const std::wstring folder = wideOf(launch.workingDirectory);
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
        CloseHandle(outWrite);
        CloseHandle(errWrite);
        if (!started_) {
            CloseHandle(outRead), CloseHandle(errRead);
            return;
        }
        // The readers share what they read with this object and never keep
        // it waiting: a process the child started may hold its pipes open.
        std::thread([streams = streams_, outRead] { streams->drain(outRead, streams->output); }).detach();
        std::thread([streams = streams_, errRead] { streams->drain(errRead, streams->errors); }).detach();
    }
    ~ChildProgram() {
        if (started_) {
            if (!waitWithin(std::chrono::milliseconds(0))) kill();
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return started_; }
    DWORD processId() const { return process_.dwProcessId; }

    bool running() { return started_ && !waitWithin(std::chrono::milliseconds(0)); }

    // The exit code once the child has ended within `patience`; nothing while
    // it still runs.
    std::optional<int> waitWithin(std::chrono::milliseconds patience) {
        if (!started_ || exitCode_) return exitCode_;
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.hProcess, &code)) return std::nullopt;
        exitCode_ = static_cast<int>(code);
        // Whatever the child wrote last is read before anyone looks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (streams_->drained < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return exitCode_;
    }

    // Ends it as the task manager does (exit code 1); false if it had ended
    // before or does not end.
    bool kill() {
        if (!started_ || waitWithin(std::chrono::milliseconds(0)) || !TerminateProcess(process_.hProcess, 1))
            return false;
        return waitWithin(std::chrono::seconds(10)).has_value();
    }

    // What the child wrote to standard output and standard error so far.
    std::string output() const {
        std::lock_guard<std::mutex> lock(streams_->mutex);
        return streams_->output;
    }
    std::string errors() const {
        std::lock_guard<std::mutex> lock(streams_->mutex);
        return streams_->errors;
    }

private:
    struct Streams {
        void drain(HANDLE pipe, std::string& into) {
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
                std::lock_guard<std::mutex> lock(mutex);
                into.append(buffer, n);
            }
            CloseHandle(pipe);
            ++drained;
        }

        std::mutex mutex;
        std::string output, errors;
        std::atomic<int> drained{0};
    };

    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::optional<int> exitCode_;
    std::shared_ptr<Streams> streams_ = std::make_shared<Streams>();
};
