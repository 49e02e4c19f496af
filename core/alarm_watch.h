// The alarms of a program: each tick's reading judged against the limits,
// one line at each change of the alarm state, and the alarm command started
// for it and looked after. Both programs watch the same way; what else a
// change brings (the window's notification and status) takes the event.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "alarm.h"
#include "alarm_command.h"
#include "alarm_text.h"
#include "quantity.h"

class AlarmWatch {
public:
    // `command` is the program's path, empty for none; `linePrefix` begins
    // every line ("pegelblick: ", "<4>pegelblick-logger: ").
    AlarmWatch(const AlarmLimits& limits, const std::optional<Quantity>& quantity, const std::string& command,
               std::string linePrefix, std::FILE* lines);

    // One tick's reading; `now` on the steady clock, for the command's time
    // limit. The event when the alarm state changed, after its line.
    std::optional<AlarmEvent> tick(const Reading& reading, AlarmCommands::Clock::time_point now);

    // Looks after the commands still running without a reading to judge
    // (a window whose sampling is stopped), as tick does.
    void lookAfterCommands(AlarmCommands::Clock::time_point now) {
        if (commands_) commands_->look(now);
    }

    // The readings are judged in `quantity` from now on (else in volts); the
    // alarm state and its delays go on.
    void setQuantity(const std::optional<Quantity>& quantity);

    AlarmState state() const { return judge_.state(); }
    // How values are written: the quantity's decimals and unit, else volts.
    const AlarmUnit& unit() const { return unit_; }

private:
    void say(const std::string& line);

    AlarmJudge judge_;
    std::optional<Quantity> quantity_;
    AlarmUnit unit_;
    std::string prefix_;
    std::FILE* lines_;
    std::optional<AlarmCommands> commands_;
};
