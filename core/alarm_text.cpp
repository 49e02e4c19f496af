/*
 * Turns an alarm event into the line a person reads. alarmUnitOf picks the decimals and the unit,
 * and the other functions take that AlarmUnit beside each value. alarmEventText chooses the
 * sentence by the event's new state and fills it through valueText and durationText. Nothing here
 * keeps state between calls.
 */
#include "alarm_text.h"

#include <algorithm>

AlarmUnit alarmUnitOf(const std::optional<Quantity>& quantity) {
    if (!quantity) return AlarmUnit{};
    return AlarmUnit{quantity->decimals, quantity->unit};
}

std::string alarmNumber(double value, const AlarmUnit& unit) {
    return quantityNumber(value, unit.decimals);
}

namespace {

std::string valueText(double value, const AlarmUnit& unit) {
    return unit.unit.empty() ? alarmNumber(value, unit) : alarmNumber(value, unit) + " " + unit.unit;
}

}  // namespace

std::string durationText(std::chrono::milliseconds duration) {
    // A short time in tenths, so that half a second is not "0 s".
    if (duration < std::chrono::seconds(10)) {
        // A negative duration counts as 0. The division cuts, so 9999 ms gives 99 tenths and "9.9
        // s", never "10.0 s".
        const long long tenths = std::max(0LL, static_cast<long long>(duration.count() / 100));
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    }
    const long long seconds = std::max(0LL, static_cast<long long>(duration.count() / 1000));
    const long long hours = seconds / 3600, minutes = seconds / 60 % 60;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + " h ";
    // Minutes stay once there are hours, even at 0. 3805 s gives 1 h, 63 % 60 = 3 min and 25 s.
    if (hours > 0 || minutes > 0) text += std::to_string(minutes) + " min ";
    return text + std::to_string(seconds % 60) + " s";
}

std::string alarmEventText(const AlarmEvent& event, const AlarmUnit& unit) {
    const auto value = [&] { return event.value ? valueText(*event.value, unit) : std::string("no value"); };
    const auto limit = [&] { return event.limit ? valueText(*event.limit, unit) : std::string("no limit"); };
    // What ended with the change, when an alarm went straight into another.
    const auto ended = [&] {
        const bool wasLimit = event.previous == AlarmState::high || event.previous == AlarmState::low;
        if (!wasLimit) return std::string();
        // worst is read without a test, so an event that goes from high or low into high or low
        // must carry it.
        return std::string(", ") + alarmStateName(event.previous) + " cleared after " + durationText(event.held) +
               ", worst " + valueText(*event.worst, unit);
    };
    switch (event.state) {
        case AlarmState::high:
            return "alarm high: " + value() + " above " + limit() + ended();
        case AlarmState::low:
            return "alarm low: " + value() + " below " + limit() + ended();
        case AlarmState::fault:
            return "alarm fault: no reading for " + durationText(event.withoutReading);
        case AlarmState::normal:
            break;
    }
    std::string text = "alarm cleared after " + durationText(event.held);
    // Here worst may be absent; the text then ends after the duration.
    if (event.worst) text += ", worst " + valueText(*event.worst, unit);
    return text;
}
