/*
 * Turns the program's arguments into a CommandLine and writes the help text. The parser goes
 * through the words once, from left to right: a help or version switch, or a usage error, ends it
 * at once with a fresh result, so whatever was gathered before is dropped. Switches with a value
 * are looked up in a table that says where the value goes and how a repetition is treated. Values
 * are stored as the text given; none is checked or converted here.
 */
#include "command_line.h"

#include <algorithm>
#include <optional>

namespace {

// Text for the help only. The parser has its own table, so a new switch needs an entry here, one
// in parseCommandLine and a place in the usage line.
struct Switch {
    const char* names;
    const char* description;
};

// The alarm texts are taken by position: the first six of ALARM_SWITCHES have to stay in the order
// above, below, hysteresis, delay, fault, command, or a switch shows another one's help.
const Switch SWITCHES[] = {
    {"-h, --help", "show this help message"},
    {"--version", "show the program's version"},
    {"--record=<str>",
     "record every reading into this CSV file instead of standard output (an earlier recording is continued; "
     "%Y, %m and %d in the name start a new file every day)"},
    {"--quantity=<str>",
     "what the readings measure, e.g. Pegel: its value goes into a fifth column (needs --calibration)"},
    {"--unit=<str>", "the quantity's unit, e.g. cm (default: none)"},
    {"--calibration=<str>",
     "the quantity at two or more voltages, VOLTS:VALUE,VOLTS:VALUE,... with the volts increasing; straight "
     "lines between them and beyond the ends"},
    {"--decimals=<str>", "the quantity's decimals, 0 to 6 (default: as many as show one step of the converter)"},
    {"--quantity-file=<str>",
     "read the quantity from this file (lines name=, unit=, decimals=, point=VOLTS:VALUE); the switches win over it"},
    {"--alarm-above=<str>", ALARM_SWITCHES[0].help},
    {"--alarm-below=<str>", ALARM_SWITCHES[1].help},
    {"--alarm-hysteresis=<str>", ALARM_SWITCHES[2].help},
    {"--alarm-delay=<str>", ALARM_SWITCHES[3].help},
    {"--alarm-fault=<str>", ALARM_SWITCHES[4].help},
    {"--alarm-command=<str>", ALARM_SWITCHES[5].help},
    {"--publish=<str>",
     "publish the readings to an MQTT broker: mqtt[s]://[USER@]HOST[:PORT]/TOPIC (the password comes from the "
     "environment variable PEGELBLICK_MQTT_PASSWORD)"},
    {"--publish-ca=<str>", "trust the certificate authorities in this PEM file instead of the system's"},
    {"--publish-interval=<str>", "seconds between two published messages (a multiple of 0.1; default 1)"},
    {"--publish-id=<str>",
     "the MQTT client id and Home Assistant id (letters, digits, '-', '_'; default: made of program, host name "
     "and topic)"},
    {"--ha-discovery", "announce the sensor to Home Assistant"},
    {"--metrics=<str>",
     "serve the readings to Prometheus at http://[ADDR:]PORT/metrics; ADDR is an IPv4 address or [IPv6] "
     "(default 127.0.0.1)"},
};

CommandLine actionOnly(CommandLine::Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

CommandLine failed(const std::string& error) {
    CommandLine line;
    line.action = CommandLine::Action::usageError;
    line.error = error;
    return line;
}

}  // namespace

// Expects the arguments without the program's name, since a first word that is no switch is
// refused as an unexpected parameter.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool recordGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") return actionOnly(CommandLine::Action::help);
        if (argument == "--version") return actionOnly(CommandLine::Action::version);
        if (argument == "--ha-discovery") {
            line.publish.haDiscovery = true;
            continue;
        }
        // Switches with a value: the value after '=' or as the next word.
        struct ValueSwitch {
            const char* name;
            // Where the value goes, and also what tells the switches apart once one has matched.
            std::optional<std::string>* target;
            // The quantity's and the alarm's switches: a repeated one is
            // checked with the rest of them, whose faults end the program
            // with status 2; it is named here.
            std::vector<std::string>* repeated = nullptr;
        };
        // These two never receive a value; their addresses only mark the matched switch as record
        // or metrics, which are stored in their own way below.
        std::optional<std::string> record, metrics;
        const ValueSwitch valueSwitches[] = {{"record", &record},
                                             {"metrics", &metrics},
                                             {"quantity", &line.quantity.name, &line.quantity.repeated},
                                             {"unit", &line.quantity.unit, &line.quantity.repeated},
                                             {"calibration", &line.quantity.calibration, &line.quantity.repeated},
                                             {"decimals", &line.quantity.decimals, &line.quantity.repeated},
                                             {"quantity-file", &line.quantity.file, &line.quantity.repeated},
                                             {"alarm-above", &line.alarm.above, &line.alarm.repeated},
                                             {"alarm-below", &line.alarm.below, &line.alarm.repeated},
                                             {"alarm-hysteresis", &line.alarm.hysteresis, &line.alarm.repeated},
                                             {"alarm-delay", &line.alarm.delay, &line.alarm.repeated},
                                             {"alarm-fault", &line.alarm.fault, &line.alarm.repeated},
                                             {"alarm-command", &line.alarm.command, &line.alarm.repeated},
                                             {"publish", &line.publish.url},
                                             {"publish-ca", &line.publish.caFile},
                                             {"publish-interval", &line.publish.interval},
                                             {"publish-id", &line.publish.id}};
        const ValueSwitch* matched = nullptr;
        std::string value;
        for (const ValueSwitch& s : valueSwitches) {
            const std::string name = std::string("--") + s.name;
            if (argument == name) {
                if (i + 1 == arguments.size()) return failed(std::string("Option '") + s.name + "' requires a value.");
                // The next word is taken whatever it looks like, so "--alarm-below -5" works, and
                // "--unit --help" makes "--help" the unit. Advancing `i` keeps it from being
                // parsed again as a switch.
                value = arguments[++i];
            } else if (argument.rfind(name + "=", 0) == 0) {
                // The '=' is part of the comparison, so "--quantity-file=x" is not taken for
                // "--quantity". Only the first '=' separates: "--unit=a=b" gives "a=b", and
                // "--unit=" gives an empty value that still counts as given.
                value = argument.substr(name.size() + 1);
            } else {
                continue;
            }
            matched = &s;
            break;
        }
        if (!matched) {
            // The longer prefix is tested first because "--x" also begins with '-'. A switch that
            // takes no value ends up here when given one: "--version=1" is reported as
            // 'version=1'. A lone "-" passes both tests and is an unexpected parameter.
            if (argument.rfind("--", 0) == 0) return failed("Unknown long option '" + argument.substr(2) + "'");
            if (argument.size() > 1 && argument[0] == '-') return failed("Unknown option '" + argument.substr(1) + "'");
            return failed("Unexpected parameter '" + argument + "'");
        }
        if (matched->target == &record) {
            if (recordGiven) return failed("Option 'record' given more than once.");
            recordGiven = true;
            line.record = true;
            line.recordPattern = value;
        } else if (matched->target == &metrics) {
            // May be repeated: each one adds an entry, in the order given.
            line.metrics.push_back(value);
        } else if (matched->repeated) {
            std::vector<std::string>& repeated = *matched->repeated;
            // The first value stays and the switch is named once, however often it comes:
            // "--unit=a --unit=b --unit=c" leaves "a" and a single "unit" in `repeated`.
            if (!*matched->target)
                *matched->target = value;
            else if (std::find(repeated.begin(), repeated.end(), matched->name) == repeated.end())
                repeated.push_back(matched->name);
        } else {
            // The publishing switches have no such list, so a second one is a usage error right
            // here.
            if (*matched->target) return failed(std::string("Option '") + matched->name + "' given more than once.");
            *matched->target = value;
        }
    }
    return line;
}

std::string usageText() {
    // The longest entry sets the column, so the padding below cannot become negative: at 24
    // characters for "--alarm-hysteresis=<str>", "--version" gets 15 spaces before the tab.
    size_t width = 0;
    for (const Switch& s : SWITCHES) width = std::max(width, std::string(s.names).size());
    // Written by hand, not built from SWITCHES, so it has to be kept in step with the table.
    std::string text =
        "Usage: pegelblick-logger [-h] [--version] [--record <str>] [--quantity <str>] [--unit <str>] "
        "[--calibration <str>] [--decimals <str>] [--quantity-file <str>] [--alarm-above <str>] [--alarm-below <str>] "
        "[--alarm-hysteresis <str>] [--alarm-delay <str>] [--alarm-fault <str>] [--alarm-command <str>] "
        "[--publish <str>] [--publish-ca <str>] [--publish-interval <str>] [--publish-id <str>] [--ha-discovery] "
        "[--metrics <str>]\n";
    for (const Switch& s : SWITCHES) {
        const std::string names = s.names;
        text += "  " + names + std::string(width - names.size(), ' ') + "\t" + s.description + "\n";
    }
    return text;
}
