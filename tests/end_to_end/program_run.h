// The unchanged program binary as a child of the test, its window read and
// operated through window_probe (a GTK module loaded via GTK_MODULES), its
// standard output collected.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "open_descriptors.h"

using WindowState = std::map<std::string, std::string>;

constexpr auto PATIENCE = std::chrono::seconds(30);  // a slow start under the sanitizers included

// The program, started as a child with its window probed. It inherits this
// process's environment except for the preload list, the library path, the
// GTK modules and the D-Bus session (on a session bus the toolkit would start
// an accessibility bus that outlives the test), and gets `settings`
// ("NAME=value") on top.
class ProgramRun {
public:
    ProgramRun(const std::string& folder, const std::vector<std::string>& settings)
        : commands_(folder + "/commands"), state_(folder + "/state"), child_(launch(commands_, state_, settings)) {}

    bool started() const { return child_.started(); }

    // Waits until the window shows what `expected` holds; gives what it shows last.
    WindowState waitFor(const WindowState& expected) {
        WindowState shown;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        do {
            shown = read();
            bool all = !shown.empty();
            for (const auto& [key, value] : expected) all = all && shown[key] == value;
            if (all) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return shown;
    }

    void command(const std::string& line) { std::ofstream(commands_, std::ios::app) << line << "\n"; }

    // Carries out `change` while the program's GUI thread stands still, so
    // that it happens between two ticks. A board pulled in the middle of a
    // tick is a different case: the tick's requests fail and are reported.
    bool betweenTicks(const std::function<void()>& change) {
        command("hold");
        const bool held = waitFor({{"held", "yes"}})["held"] == "yes";
        change();
        command("go");
        return held;
    }

    std::string output() const { return child_.output(); }

    // The fewest and the most descriptors seen over about ten ticks. A single
    // count is no baseline: each tick closes the board's node before opening
    // it again, and the library opens the bus folders for a moment while it
    // scans, so the count moves by a few within every tick.
    struct DescriptorRange {
        int fewest = -1, most = -1;
    };
    DescriptorRange openFileDescriptorRange() const {
        DescriptorRange range{std::numeric_limits<int>::max(), -1};
        for (int sample = 0; sample < 50; ++sample) {
            const int count = openFileDescriptors(std::to_string(child_.pid()));
            range.fewest = std::min(range.fewest, count);
            range.most = std::max(range.most, count);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return range;
    }

    // Closes the window and gives the program's exit status.
    int close() {
        command("close");
        return child_.waitWithin(PATIENCE).value_or(-1);
    }

private:
    static ChildLaunch launch(const std::string& commands, const std::string& state,
                              const std::vector<std::string>& settings) {
        std::ofstream(commands).flush();
        ChildLaunch launch;
        launch.command = {PEGELBLICK_PROGRAM};
        launch.errorsToTest = true;
        launch.environment = {"LD_PRELOAD",
                              "LD_LIBRARY_PATH",
                              "DBUS_SESSION_BUS_ADDRESS",
                              "AT_SPI_BUS_ADDRESS",
                              "GTK_MODULES=" WINDOW_PROBE_MODULE,
                              "WINDOW_PROBE_COMMANDS=" + commands,
                              "WINDOW_PROBE_STATE=" + state};
        launch.environment.insert(launch.environment.end(), settings.begin(), settings.end());
        return launch;
    }

    WindowState read() const {
        WindowState state;
        std::ifstream file(state_);
        for (std::string line; std::getline(file, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) state[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return state;
    }

    std::string commands_, state_;
    ChildProgram child_;
};
