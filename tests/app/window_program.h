// The window program as a child of the test on the test's display, and its
// window as xdotool finds it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "child_program.h"

// What a shell command printed, without its trailing line ends.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The program (PEGELBLICK_PROGRAM, its path, set by the test's build) as a
// child with the given arguments, and its window as xdotool finds it.
class Program {
public:
    explicit Program(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0,
                     const std::string& workingFolder = "", const std::vector<std::string>& environment = {})
        : child_(launch(arguments, fileSizeLimit, workingFolder, environment)) {}

    void signal(int number) { child_.signal(number); }
    pid_t pid() const { return child_.pid(); }

    bool running() { return child_.running(); }
    // The exit status once the program ended, -1 if it did not within the time.
    int wait(int timeoutMs = 30000) { return child_.waitWithin(std::chrono::milliseconds(timeoutMs)).value_or(-1); }
    void kill9() {
        child_.signal(SIGKILL);
        wait();
    }
    std::string errors() const { return child_.errors(); }
    // For a failure message: the window's title, whether the program still
    // runs, and what it said on standard error.
    std::string described() {
        return "title '" + title() + "', " + (running() ? "running" : "ended") + ", standard error: '" + errors() + "'";
    }
    std::string output() const { return child_.output(); }

    // The title of the program's window, empty while it has none.
    std::string title() const {
        const std::string found = window();
        return found.empty() ? "" : commandOutput("xdotool getwindowname " + found + " 2>/dev/null");
    }
    std::string window() const {
        // --all: the process and the name; by default either would do.
        return commandOutput("xdotool search --all --onlyvisible --pid " + std::to_string(child_.pid()) +
                             " --name Pegelblick 2>/dev/null | head -n 1");
    }

private:
    static ChildLaunch launch(const std::vector<std::string>& arguments, rlim_t fileSizeLimit,
                              const std::string& workingFolder, const std::vector<std::string>& environment) {
        ChildLaunch launch;
        launch.command = {PEGELBLICK_PROGRAM};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.fileSizeLimit = fileSizeLimit;
        launch.workingDirectory = workingFolder;
        launch.environment = environment;
        return launch;
    }

    ChildProgram child_;
};
