// Start-up time to the first painted window, peak memory and idle CPU use of
// a GUI program, measured from outside on the current X display.
//
//   startup_bench PROGRAM TITLE [--runs N] [--idle S] [--env NAME=VALUE]...
//
// Each run starts PROGRAM, waits until a viewable top-level window named
// TITLE shows its painted background, notes the time, measures the CPU time
// the process uses over S idle seconds, then ends it and reads its peak
// resident memory. Prints the median of the runs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

struct Run {
    double startupMs = -1, peakMb = 0, idleCpuPercent = 0;
};

Run runOnce(const std::vector<char*>& argv, const std::vector<std::string>& env, const std::string& title,
            double idleSeconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        std::exit(2);
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        const Window window = findWindow(display, DefaultRootWindow(display), title);
        if (window && painted(display, window)) {
            run.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);

    std::this_thread::sleep_for(std::chrono::seconds(1));  // let start-up work settle
    const double cpuBefore = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    run.idleCpuPercent = 100.0 * (cpuSeconds(pid) - cpuBefore) / idleSeconds;

    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakMb = usage.ru_maxrss / 1024.0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM TITLE [--runs N] [--idle S] [--env NAME=VALUE]...\n", argv[0]);
        return 2;
    }
    std::vector<char*> program{argv[1], nullptr};
    const std::string title = argv[2];
    int runs = 5;
    double idle = 5;
    std::vector<std::string> env;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--idle")) idle = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--env")) env.push_back(argv[i + 1]);
    }

    std::vector<double> startup, peak, cpu;
    for (int r = 0; r < runs; ++r) {
        const Run run = runOnce(program, env, title, idle);
        if (run.startupMs < 0) {
            std::fprintf(stderr, "%s: no painted window \"%s\" within 20 s\n", argv[1], title.c_str());
            return 1;
        }
        startup.push_back(run.startupMs);
        peak.push_back(run.peakMb);
        cpu.push_back(run.idleCpuPercent);
    }
    std::printf(
        "start-up to first paint %7.1f ms   peak memory %6.1f MB   idle CPU over %.0f s %5.2f %%   (median of %d)\n",
        median(startup), median(peak), idle, median(cpu), runs);
    return 0;
}
