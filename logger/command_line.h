// The logger's command line, in the form the window's toolkit gives its own:
// -h/--help, --version, --record=FILE or --record FILE, the quantity's
// switches (--quantity=NAME and its company), the alarm's switches
// (--alarm-above=X and its company), the publishing switches
// (--publish=URL and its company) and --metrics=[ADDR:]PORT, each with a
// value after '=' or as the next word.
#pragma once

#include <string>
#include <vector>

#include "alarm_settings.h"
#include "publish_settings.h"
#include "quantity_settings.h"

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    bool record = false;        // false: rows to standard output
    std::string recordPattern;  // the file name, with date fields; may be empty (refused)
    QuantitySwitches quantity;  // as given, a repeated one named; checked by quantityFrom
    AlarmSwitches alarm;        // as given, a repeated one named; checked by alarmLimitsFrom
    PublishSwitches publish;    // as given; checked by publishSettingsFrom
    std::string error;          // for usageError: what was wrong, one line
    // Every value of --metrics in order; checked, and more than one refused,
    // where the listener starts.
    std::vector<std::string> metrics;
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// "Usage: pegelblick-logger [-h] ..." and one line per switch.
std::string usageText();
