/*
 * Turns the alarm switches and a quantity file's settings into one checked set of limits. Each
 * setting is first read on its own, the switch before the file; then the settings are checked
 * against each other, and last the command is looked up. The first fault ends the work with its
 * text, and the results are filled only when nothing is wrong.
 */
#include "alarm_settings.h"

#include <cmath>
#include <initializer_list>

#include "alarm_command.h"
#include "quantity_settings.h"

namespace {

// To the nearest millisecond: 1.5 gives 1500, 0.0004 gives 0.
std::chrono::milliseconds millisecondsOf(double seconds) {
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace

std::string alarmLimitFault(const std::string& text, double& value) {
    // On a fault value keeps what it held; the two checks below do the same.
    const std::optional<double> number = parseNumber(text);
    if (!number) return "not a finite number with a decimal point: \"" + text + "\"";
    value = *number;
    return "";
}

std::string alarmHysteresisFault(const std::string& text, double& value) {
    const std::optional<double> number = parseNumber(text);
    if (!number || *number < 0) return "a number of 0 or more with a decimal point, not \"" + text + "\"";
    value = *number;
    return "";
}

std::string alarmSecondsFault(const std::string& text, double& value) {
    const std::optional<double> number = parseNumber(text);
    // Both ends are allowed: 0 and 86400 pass.
    if (!number || *number < 0 || *number > ALARM_SECONDS_MOST)
        return "seconds from 0 to " + shortNumberText(ALARM_SECONDS_MOST) + ", not \"" + text + "\"";
    value = *number;
    return "";
}

std::string alarmLimitsFrom(const AlarmSwitches& switches, const AlarmFileSettings& file, const std::string& fileName,
                            AlarmLimits& limits, std::string& command) {
    // Emptied first, so that after a fault the caller finds no limits and no command, not those of
    // an earlier call.
    limits = {};
    command.clear();
    if (!switches.repeated.empty()) return "--" + switches.repeated.front() + ": given more than once";

    // Each setting from its switch, else from the file; where it came from names it in a fault.
    struct Setting {
        const char* key;
        // References to the caller's settings: a Setting must not outlive this call.
        const std::optional<std::string>& given;
        const std::optional<double>& inFile;
        std::string (*fault)(const std::string&, double&);
        std::optional<double> value;
        bool fromFile = false;
        // Names the setting as the user wrote it: "alarm_below" from the file, "--alarm-below"
        // from the command line. Valid only once fromFile is settled in the loop below.
        std::string name() const { return fromFile ? std::string("alarm_") + key : std::string("--alarm-") + key; }
    };
    Setting above{"above", switches.above, file.above, alarmLimitFault, {}, false};
    Setting below{"below", switches.below, file.below, alarmLimitFault, {}, false};
    Setting hysteresis{"hysteresis", switches.hysteresis, file.hysteresis, alarmHysteresisFault, {}, false};
    Setting delay{"delay", switches.delay, file.delay, alarmSecondsFault, {}, false};
    Setting fault{"fault", switches.fault, file.fault, alarmSecondsFault, {}, false};
    for (Setting* setting : {&above, &below, &hysteresis, &delay, &fault}) {
        // A switch hides the file's value even when its own text is wrong: that is a fault, with
        // no falling back to the file.
        if (setting->given) {
            double value = 0;
            const std::string wrong = setting->fault(*setting->given, value);
            if (!wrong.empty()) return setting->name() + ": " + wrong;
            setting->value = value;
        } else if (setting->inFile) {
            setting->value = setting->inFile;
            setting->fromFile = true;
        }
    }
    // A fault that names settings from the file names the file first.
    const auto where = [&](std::initializer_list<const Setting*> involved) {
        // One setting from the file is enough for the prefix, even when the other one came from a
        // switch.
        for (const Setting* setting : involved)
            if (setting->fromFile) return fileName + ": ";
        return std::string();
    };

    // Both only shape the high and low alarms, so a fault time alone does not satisfy them. Giving
    // either needs a limit, even when its value is 0.
    for (const Setting* setting : {&hysteresis, &delay})
        if (setting->value && !above.value && !below.value)
            return where({setting}) + setting->name() + " needs --alarm-above or --alarm-below";
    if (above.value && below.value) {
        // Equal limits are refused too.
        if (!(*below.value < *above.value))
            return where({&below, &above}) + below.name() + " (" + shortNumberText(*below.value) +
                   ") must be less than " + above.name() + " (" + shortNumberText(*above.value) + ")";
        // The two clear thresholds must not meet: a normal band stays between them.
        const double h = hysteresis.value.value_or(0);
        // With limits 10 and 20 a hysteresis of 4 gives clear thresholds 14 and 16 and passes; 5
        // gives 15 for both and is refused.
        if (!(*above.value - h > *below.value + h))
            return where({&hysteresis, &below, &above}) + hysteresis.name() + " (" + shortNumberText(h) +
                   ") must be less than half the distance between the limits (" + shortNumberText(*below.value) +
                   " and " + shortNumberText(*above.value) + ")";
    }
    if (switches.command) {
        // Without a limit or a fault time the state could never change, and the command would
        // never run.
        if (!above.value && !below.value && !fault.value)
            return "--alarm-command needs --alarm-above, --alarm-below or --alarm-fault";
        const std::string wrong = alarmProgramFault(*switches.command, command);
        if (!wrong.empty()) return "--alarm-command: " + wrong;
    }

    limits.above = above.value;
    limits.below = below.value;
    limits.hysteresis = hysteresis.value.value_or(0);
    limits.delay = millisecondsOf(delay.value.value_or(0));
    // Left out, there is never a fault; a given 0 is kept and trips at the first reading without a
    // value.
    if (fault.value) limits.fault = millisecondsOf(*fault.value);
    return "";
}
