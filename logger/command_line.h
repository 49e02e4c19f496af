// The logger's command line, in the form the window's toolkit gives its own:
// -h/--help, --version, --record=FILE or --record FILE.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::string recordPattern;  // empty: rows to standard output
    std::string error;          // for usageError: what was wrong, one line
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// "Usage: pegelblick-logger [-h] ..." and one line per switch.
std::string usageText();
