// Peak memory (VmHWM) and CPU use of programs that sample the board, measured
// from outside while they run: the console logger beside the window.
//
//   sampling_cost_bench [--runs N] [--seconds S] CASE...
//   CASE: --case LABEL PROGRAM [ARG...] --end
//
// A run starts PROGRAM, lets it settle for a second (the window's start-up),
// counts its processor time over S seconds, reads its peak resident memory
// and ends it. The cases take turns run by run, so a machine that gets busier
// or quieter meanwhile shifts them alike. Prints the medians and each case's
// ratio to the first; a case that fails says why, and the exit status is 1.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_usage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto SETTLE = std::chrono::seconds(1);

struct Case {
    std::string label;
    std::vector<std::string> command;
    std::vector<double> peakMb, cpuPercent;
    std::string failure;
};

// VmHWM of /proc/PID/status in MB, or -1.
double peakMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

bool running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void end(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 250 && running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
}

// One run; an empty text on success, else what went wrong.
std::string runOnce(Case& c, double seconds) {
    const pid_t pid = fork();
    if (pid < 0) return std::string("cannot fork: ") + std::strerror(errno);
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : c.command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Their rows and the board's comings and goings are not what is measured.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::this_thread::sleep_for(SETTLE);
    if (!running(pid)) return "the program ended right after start-up (or could not be started)";
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (!running(pid)) return "the program ended while sampling";
    const double cpu = cpuSeconds(pid) - before;
    const double peak = peakMb(pid);
    end(pid);
    if (peak < 0) return "no VmHWM in /proc";
    c.cpuPercent.push_back(100.0 * cpu / seconds);
    c.peakMb.push_back(peak);
    return {};
}

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s [--runs N] [--seconds S] CASE...\n  CASE: --case LABEL PROGRAM [ARG...] --end\n",
                 self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    double seconds = 20;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--case" && i + 2 < argc) {
            Case c;
            c.label = argv[++i];
            while (++i < argc && std::string(argv[i]) != "--end") c.command.push_back(argv[i]);
            if (c.command.empty()) return usage(argv[0]);
            cases.push_back(c);
        } else {
            return usage(argv[0]);
        }
    }
    if (cases.empty() || runs < 1 || seconds <= 0) return usage(argv[0]);

    for (int run = 0; run < runs; ++run)
        for (Case& c : cases)
            if (c.failure.empty()) c.failure = runOnce(c, seconds);

    int status = 0;
    std::printf("%-44s %9s %7s %9s %7s\n", "", "peak", "", "CPU", "");
    for (const Case& c : cases) {
        if (!c.failure.empty()) {
            std::printf("%-44s failed: %s\n", c.label.c_str(), c.failure.c_str());
            status = 1;
            continue;
        }
        const Case& first = cases.front();
        const double peak = median(c.peakMb), cpu = median(c.cpuPercent);
        std::printf("%-44s %6.1f MB %6.0f %% %7.2f %% %6.0f %%\n", c.label.c_str(), peak,
                    100.0 * peak / median(first.peakMb), cpu,
                    median(first.cpuPercent) > 0 ? 100.0 * cpu / median(first.cpuPercent) : 0.0);
    }
    std::printf(
        "(medians of %d runs, the cases taking turns; VmHWM, and CPU over %.0f s of sampling; ratios to the "
        "first case)\n",
        runs, seconds);
    return status;
}
