// The logger's dealings with the operating system it runs on: the requests
// to stop or to reopen its file, the wait between ticks, and standard output.
// console_posix.cpp and console_msw.cpp are chosen by the build.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The program's arguments after its name, in UTF-8. On Windows `argv` holds
// them in the system's code page, which cannot hold every name; they are
// taken from the C runtime's UTF-16 copy instead.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// From now on a stop request (SIGTERM and SIGINT; on Windows Ctrl+C,
// Ctrl+Break and closing the console) and a reopen request (SIGHUP) are
// noted instead of ending the program. A write beyond the file size limit
// or into a closed pipe fails with an error rather than ending it.
void watchConsoleRequests();

bool stopRequested();

// Whether the file is to be reopened; clears the request.
bool takeReopenRequest();

// Waits until `moment`, or less once a stop is requested.
void waitUntil(std::chrono::steady_clock::time_point moment);

// Tells a stop request that waits for the end (closing the console on
// Windows) that the output is closed and the program may end.
void confirmStopped();

// Writes the text to standard output whole, byte for byte (no line-end
// translation); 0 on success, else the error number (EPIPE: the reader is gone).
int writeStandardOutput(const std::string& text);

// Whether standard error goes to systemd's journal (JOURNAL_STREAM names
// its device and inode), where a line may begin with its priority, "<4>".
bool standardErrorIsTheJournal();
