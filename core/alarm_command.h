// The program --alarm-command names, started at each change of the alarm
// state with what changed in its environment: PEGELBLICK_ALARM (the state),
// PEGELBLICK_VALUE, PEGELBLICK_LIMIT (numbers, empty where there is none),
// PEGELBLICK_TIME and PEGELBLICK_UNIT. It is started directly, no shell and
// no arguments, so that no value can ever become a command. Its output goes
// to the program's standard error. It never holds sampling up: it is
// started, then looked after at each tick without waiting, and one still
// running after ALARM_COMMAND_LONGEST is ended.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

constexpr std::chrono::seconds ALARM_COMMAND_LONGEST{30};
// After the request to end, this long before it is killed.
constexpr std::chrono::seconds ALARM_COMMAND_GRACE{5};

// Whether `program` can be run: an empty string, or what is wrong. A name
// without a '/' is looked up in PATH as a shell would; `path` is then the
// path it will be started by.
std::string alarmProgramFault(const std::string& program, std::string& path);

// What one change of the alarm state tells the program.
struct AlarmCommandValues {
    std::string state, value, limit, time, unit;
};

class AlarmCommands {
public:
    using Clock = std::chrono::steady_clock;
    // `report` takes one line (without the program's name) for a command
    // that could not start, failed, or had to be ended.
    AlarmCommands(std::string path, std::function<void(const std::string&)> report);
    ~AlarmCommands() = default;
    AlarmCommands(const AlarmCommands&) = delete;
    AlarmCommands& operator=(const AlarmCommands&) = delete;

    // Starts the program once more; never waits for it.
    void run(const AlarmCommandValues& values, Clock::time_point now);
    // Notes those that ended and ends those that ran too long, without
    // waiting. At every tick; it costs next to nothing while none runs.
    void look(Clock::time_point now);
    // How many are still running.
    size_t running() const { return children_.size(); }

private:
    struct Child {
        long long id = 0;
        Clock::time_point started, endRequested;
        bool ending = false;
    };
    std::string path_;
    std::function<void(const std::string&)> report_;
    std::vector<Child> children_;
};
