/*
 * Takes each reading through a fixed path: running commands are looked after, the reading becomes
 * a value, the judge decides, and a change of state is written as a line and then handed to the
 * command. quantity_ and unit_ must change together, since the first gives the value that is
 * judged and the second the way it is written.
 */
#include "alarm_watch.h"

#include <utility>

#include "recording_row.h"
#include "value_text.h"

AlarmWatch::AlarmWatch(const AlarmLimits& limits, const std::optional<Quantity>& quantity, const std::string& command,
                       std::string linePrefix, std::FILE* lines)
    : judge_(limits), quantity_(quantity), unit_(alarmUnitOf(quantity)), prefix_(std::move(linePrefix)), lines_(lines) {
    // The callback keeps this, so the object must stay at its address while commands_ may call it.
    if (!command.empty()) commands_.emplace(command, [this](const std::string& line) { say(line); });
}

std::optional<AlarmEvent> AlarmWatch::tick(const Reading& reading, AlarmCommands::Clock::time_point now) {
    if (commands_) commands_->look(now);
    std::optional<double> value;
    if (reading.state == ReadingState::ok)
        value = quantity_ ? quantityOfRaw(*quantity_, reading.raw) : voltsFromRaw(reading.raw);
    std::optional<AlarmEvent> event = judge_.judge(reading, value);
    if (!event) return event;
    say(alarmEventText(*event, unit_));
    if (commands_) {
        const auto number = [&](const std::optional<double>& x) { return x ? alarmNumber(*x, unit_) : ""; };
        commands_->run({alarmStateName(event->state), number(event->value), number(event->limit),
                        localIsoTimestamp(event->time), unit_.unit},
                       now);
    }
    return event;
}

void AlarmWatch::setQuantity(const std::optional<Quantity>& quantity) {
    quantity_ = quantity;
    unit_ = alarmUnitOf(quantity);
}

void AlarmWatch::say(const std::string& line) {
    std::fprintf(lines_, "%s%s\n", prefix_.c_str(), line.c_str());
    std::fflush(lines_);
}
