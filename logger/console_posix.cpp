#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "recording_file.h"

namespace {

volatile sig_atomic_t stopAsked = 0;
volatile sig_atomic_t reopenAsked = 0;

void noteStop(int) {
    stopAsked = 1;
}

void noteReopen(int) {
    reopenAsked = 1;
}

void handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A write that a signal interrupts goes on; only the wait between ticks is cut short.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void watchConsoleRequests() {
    handle(SIGTERM, noteStop);
    handle(SIGINT, noteStop);
    handle(SIGHUP, noteReopen);
    // Without these a file at the size limit or a reader that went away
    // would kill the program before it could say why; the write reports them instead.
    letWritesBeyondTheSizeLimitFail();
    handle(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
    return stopAsked != 0;
}

bool takeReopenRequest() {
    if (!reopenAsked) return false;
    reopenAsked = 0;
    return true;
}

void waitUntil(std::chrono::steady_clock::time_point moment) {
    using namespace std::chrono;
    while (!stopAsked) {
        const auto left = moment - steady_clock::now();
        if (left <= nanoseconds::zero()) return;
        const auto whole = duration_cast<seconds>(left);
        const timespec pause{static_cast<time_t>(whole.count()), static_cast<long>((left - whole).count())};
        nanosleep(&pause, nullptr);  // a signal cuts it short; the loop looks again
    }
}

void confirmStopped() {}

int writeStandardOutput(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool standardErrorIsTheJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}
