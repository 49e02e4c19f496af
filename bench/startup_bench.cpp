// Start-up time to the first painted window, peak memory and idle CPU use of
// GUI programs, measured from outside on the current X display, side by side.
//
//   startup_bench [--runs N] [--idle S] CASE...
//   CASE: {--case|--floor} LABEL PROGRAM TITLE [--env NAME=VALUE]...
//
// A run starts PROGRAM, waits until its top-level window named TITLE is
// mapped and shows its painted background, notes the time, lets it settle
// for a second (its first ticks), ends it and reads its peak resident
// memory. The cases take turns run by run, so a machine that gets busier or
// quieter meanwhile shifts them alike. Afterwards each case runs once more
// for S idle seconds to measure its CPU use. Prints the medians and each
// case's ratio to the --floor case; a case that fails says why, and the exit
// status is 1 then.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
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
constexpr auto WINDOW_TIMEOUT = std::chrono::seconds(30);
constexpr auto SETTLE = std::chrono::seconds(1);

struct Case {
    std::string label, program, title;
    std::vector<std::string> env;
    bool floor = false;
    std::vector<double> startupMs, peakMb;
    double idleCpuPercent = -1;
    std::string failure;
};

struct Run {
    double startupMs = -1, peakMb = 0, idleCpuPercent = 0;
    std::string failure;  // empty when the run succeeded
    bool ended = false;   // the program ended by itself (and is waited for)
};

Run failedRun(const std::string& why) {
    Run run;
    run.failure = why;
    run.ended = true;
    return run;
}

Window findWindow(Display* display, Window root, const std::string& title) {
    Window parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found) found = findWindow(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// Viewable, and the toolkit has drawn its (light) window background.
bool painted(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFFFFFF) > 0x808080;
}

// Ignores errors about windows that vanish while they are looked at.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::string describeEnd(int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 127) return "could not be started (exit status 127)";
        return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    return "ended";
}

// The program's end, if it has ended already (without waiting).
bool endedEarly(pid_t pid, std::string& why) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    why = describeEnd(status);
    return true;
}

// Sleeps for the given time, but notices the program ending meanwhile.
bool stayAlive(pid_t pid, Clock::duration length, std::string& why) {
    const auto until = Clock::now() + length;
    while (Clock::now() < until) {
        if (endedEarly(pid, why)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ends the program and returns its peak resident memory in MB.
double endProgram(pid_t pid) {
    kill(pid, SIGTERM);
    rusage usage{};
    int status = 0;
    for (int i = 0; i < 250; ++i) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) return static_cast<double>(usage.ru_maxrss) / 1024.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Waits for the painted window. The window is looked for only when the
// windows on the screen change (no busy polling of the whole tree while the program starts);
// once it is there, its pixel is read every millisecond until it is painted.
Run waitForPaint(Display* display, pid_t pid, const std::string& title, Clock::time_point start) {
    Run run;
    Window window = findWindow(display, DefaultRootWindow(display), title);
    while (Clock::now() - start < WINDOW_TIMEOUT) {
        if (endedEarly(pid, run.failure)) {
            run.failure = "the program " + run.failure + " before its window was painted";
            run.ended = true;
            return run;
        }
        if (window && painted(display, window)) {
            run.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return run;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display)) poll(&connection, 1, window ? 1 : 10);
        bool changed = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            changed = true;
        }
        if (changed && !window) window = findWindow(display, DefaultRootWindow(display), title);
    }
    run.failure = window ? "its window \"" + title + "\" was not painted within 30 s"
                         : "no window \"" + title + "\" appeared within 30 s";
    return run;
}

Run runOnce(Display* display, const Case& c, double idleSeconds) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return failedRun(std::string("cannot fork: ") + std::strerror(errno));
    if (pid == 0) {
        for (const auto& e : c.env) putenv(const_cast<char*>(e.c_str()));
        char* argv[] = {const_cast<char*>(c.program.c_str()), nullptr};
        execv(argv[0], argv);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    Run run = waitForPaint(display, pid, c.title, start);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    if (!run.failure.empty()) {
        if (!run.ended) endProgram(pid);
        return run;
    }
    std::string why;
    if (!stayAlive(pid, SETTLE, why)) return failedRun("the program " + why + " right after start-up");
    if (idleSeconds > 0) {
        const double cpuBefore = cpuSeconds(pid);
        if (!stayAlive(pid, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idleSeconds)),
                       why))
            return failedRun("the program " + why + " while idle");
        run.idleCpuPercent = 100.0 * (cpuSeconds(pid) - cpuBefore) / idleSeconds;
    }
    run.peakMb = endProgram(pid);
    return run;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--idle S] CASE...\n"
                 "  CASE: {--case|--floor} LABEL PROGRAM TITLE [--env NAME=VALUE]...\n",
                 self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double idle = 10;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--case" || arg == "--floor") && i + 3 < argc) {
            Case c;
            c.floor = arg == "--floor";
            c.label = argv[++i];
            c.program = argv[++i];
            c.title = argv[++i];
            cases.push_back(c);
        } else if (arg == "--env" && i + 1 < argc && !cases.empty()) {
            cases.back().env.push_back(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--idle" && i + 1 < argc) {
            idle = std::atof(argv[++i]);
        } else {
            return usage(argv[0]);
        }
    }
    if (cases.empty() || runs < 1) return usage(argv[0]);

    const char* displayName = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_bench: cannot open the X display \"%s\"\n", displayName ? displayName : "");
        return 1;
    }
    XSetErrorHandler(ignoreXError);

    for (int r = 0; r < runs; ++r) {
        for (Case& c : cases) {
            if (!c.failure.empty()) continue;
            const Run run = runOnce(display, c, 0);
            c.failure = run.failure;
            c.startupMs.push_back(run.startupMs);
            c.peakMb.push_back(run.peakMb);
        }
    }
    if (idle > 0) {
        for (Case& c : cases) {
            if (!c.failure.empty()) continue;
            const Run run = runOnce(display, c, idle);
            c.failure = run.failure;
            c.idleCpuPercent = run.idleCpuPercent;
            c.peakMb.push_back(run.peakMb);
        }
    }
    XCloseDisplay(display);

    const Case* floor = nullptr;
    for (const Case& c : cases)
        if (c.floor && c.failure.empty()) floor = &c;
    std::printf("%-42s %10s %7s %9s %7s %9s\n", "", "start-up", "", "peak", "", "idle CPU");
    std::printf("%-42s %10s %7s %9s %7s %9s\n", "", "ms", "x floor", "MB", "x floor", "% core");
    bool failed = false;
    for (const Case& c : cases) {
        if (!c.failure.empty()) {
            std::printf("%-42s FAILED: %s\n", c.label.c_str(), c.failure.c_str());
            failed = true;
            continue;
        }
        const double startup = median(c.startupMs), peak = median(c.peakMb);
        std::printf("%-42s %10.1f", c.label.c_str(), startup);
        if (floor)
            std::printf(" %7.2f", startup / median(floor->startupMs));
        else
            std::printf(" %7s", "-");
        std::printf(" %9.1f", peak);
        if (floor)
            std::printf(" %7.2f", peak / median(floor->peakMb));
        else
            std::printf(" %7s", "-");
        if (c.idleCpuPercent >= 0) std::printf(" %9.2f", c.idleCpuPercent);
        std::printf("\n");
    }
    std::printf(
        "(start-up to the first painted window and peak memory: medians of %d runs per case, the cases "
        "taking turns; idle CPU over %.0f s after start-up)\n",
        runs, idle);
    // The ratios once more in words, the figures a reader of the run looks for.
    if (floor)
        for (const Case& c : cases)
            if (!c.floor && c.failure.empty())
                std::printf("%s: start-up %.2fx and peak memory %.2fx the floor's (%s)\n", c.label.c_str(),
                            median(c.startupMs) / median(floor->startupMs), median(c.peakMb) / median(floor->peakMb),
                            floor->label.c_str());
    return failed ? 1 : 0;
}
