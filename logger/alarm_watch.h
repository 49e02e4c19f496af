// The logger's alarms: each tick's reading judged against the limits, one
// line on standard error at each change of the alarm state (with the
// journal's warning priority when standard error is the journal), and the
// alarm command started for it and looked after.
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
    // every line ("<4>pegelblick-logger: ").
    AlarmWatch(const AlarmLimits& limits, const std::optional<Quantity>& quantity, const std::string& command,
               std::string linePrefix, std::FILE* lines);

    // One tick's reading; `now` on the steady clock, for the command's time
    // limit. The change it made, for the publisher.
    std::optional<AlarmEvent> tick(const Reading& reading, AlarmCommands::Clock::time_point now);

    AlarmState state() const { return judge_.state(); }

private:
    void say(const std::string& line);

    AlarmJudge judge_;
    std::optional<Quantity> quantity_;
    AlarmUnit unit_;
    std::string prefix_;
    std::FILE* lines_;
    std::optional<AlarmCommands> commands_;
};

// "<4>pegelblick-logger: " when standard error is the journal, else without the priority.
std::string alarmLinePrefix(bool toTheJournal);
