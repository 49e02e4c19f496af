// The limits and alarms as the command line and a quantity file give them:
// --alarm-above, --alarm-below, --alarm-hysteresis, --alarm-delay,
// --alarm-fault and --alarm-command, checked the same way in both programs.
// A quantity file may keep the limits (alarm_above=, alarm_below=,
// alarm_hysteresis=, alarm_delay=, alarm_fault=), never the command: a file
// copied from another machine must not name a program to run here.
//
// Numbers take a decimal point whatever the locale; times are seconds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "alarm.h"

// The longest delay and fault time, in seconds: a day.
constexpr double ALARM_SECONDS_MOST = 86400;

// The switches as given; nullopt where absent. `repeated` names each switch
// given more than once (without its dashes), as the command line saw it.
struct AlarmSwitches {
    std::optional<std::string> above, below, hysteresis, delay, fault, command;
    std::vector<std::string> repeated;
};

// Each switch: its name without dashes, where its value goes, and what
// --help says of it; in the order both programs list them.
struct AlarmSwitch {
    const char* name;
    std::optional<std::string> AlarmSwitches::*value;
    const char* help;
};
inline constexpr AlarmSwitch ALARM_SWITCHES[] = {
    {"alarm-above", &AlarmSwitches::above, "alarm when the value (the quantity's, else volts) rises above this"},
    {"alarm-below", &AlarmSwitches::below, "alarm when the value falls below this"},
    {"alarm-hysteresis", &AlarmSwitches::hysteresis,
     "an alarm clears only once the value is back this far inside its limit (default 0)"},
    {"alarm-delay", &AlarmSwitches::delay,
     "seconds the value must stay beyond a limit before the alarm, and back inside before it clears (default 0)"},
    {"alarm-fault", &AlarmSwitches::fault,
     "alarm when there has been no good reading for this many seconds (default: never)"},
    {"alarm-command", &AlarmSwitches::command,
     "run this program (no shell, no arguments) at each change of the alarm; it gets PEGELBLICK_ALARM, "
     "PEGELBLICK_VALUE, PEGELBLICK_LIMIT, PEGELBLICK_TIME and PEGELBLICK_UNIT in its environment"},
};

// What a quantity file says of the alarms; nullopt where it says nothing.
struct AlarmFileSettings {
    std::optional<double> above, below, hysteresis, delay, fault;
};

// Each check gives an empty string or what is wrong, without a prefix, and
// sets `value` when the text is right.
std::string alarmLimitFault(const std::string& text, double& value);       // a finite number
std::string alarmHysteresisFault(const std::string& text, double& value);  // 0 or more
std::string alarmSecondsFault(const std::string& text, double& value);     // 0 to a day

// Checks the switches beside the quantity file's limits (`fileName` the
// file that gave them, empty for none; switches win) and sets `limits` and
// `command` (the program's path as it will be run, empty for none). Returns
// an empty string, or one line naming the fault ("--alarm-below: ...",
// "FILE: alarm_below (50) must be ..."), without the program's name.
std::string alarmLimitsFrom(const AlarmSwitches& switches, const AlarmFileSettings& file, const std::string& fileName,
                            AlarmLimits& limits, std::string& command);
