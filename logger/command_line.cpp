#include "command_line.h"

#include <algorithm>

namespace {

struct Switch {
    const char* names;
    const char* description;
};

const Switch SWITCHES[] = {
    {"-h, --help", "show this help message"},
    {"--version", "show the program's version"},
    {"--record=<str>",
     "record every reading into this CSV file instead of standard output (an earlier recording is continued; "
     "%Y, %m and %d in the name start a new file every day)"},
};

CommandLine failed(const std::string& error) {
    CommandLine line;
    line.action = CommandLine::Action::usageError;
    line.error = error;
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool recordGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") return CommandLine{CommandLine::Action::help, {}, {}, {}};
        if (argument == "--version") return CommandLine{CommandLine::Action::version, {}, {}, {}};
        std::string value;
        if (argument == "--record") {
            if (i + 1 == arguments.size()) return failed("Option 'record' requires a value.");
            value = arguments[++i];
        } else if (argument.rfind("--record=", 0) == 0) {
            value = argument.substr(9);
        } else if (argument.rfind("--", 0) == 0) {
            return failed("Unknown long option '" + argument.substr(2) + "'");
        } else if (argument.size() > 1 && argument[0] == '-') {
            return failed("Unknown option '" + argument.substr(1) + "'");
        } else {
            return failed("Unexpected parameter '" + argument + "'");
        }
        if (recordGiven) return failed("Option 'record' given more than once.");
        recordGiven = true;
        line.record = true;
        line.recordPattern = value;
    }
    return line;
}

std::string usageText() {
    size_t width = 0;
    for (const Switch& s : SWITCHES) width = std::max(width, std::string(s.names).size());
    std::string text = "Usage: pegelblick-logger [-h] [--version] [--record <str>]\n";
    for (const Switch& s : SWITCHES) {
        const std::string names = s.names;
        text += "  " + names + std::string(width - names.size(), ' ') + "\t" + s.description + "\n";
    }
    return text;
}
