/*
 * Words an alarm event by the state it changed to; a return to normal is worded by the state it
 * left. Readings, limits and worst values all pass through valueText, so they share one number
 * format. Nothing is kept between calls.
 */
#include "alarm_notice.h"

namespace {

std::string valueText(double value, const AlarmUnit& unit) {
    const std::string number = alarmNumber(value, unit);
    return unit.unit.empty() ? number : number + " " + unit.unit;
}

}  // namespace

const char* alarmSummary(AlarmState state) {
    switch (state) {
        case AlarmState::high:
            // Split because a hex escape takes in every hex digit after it: the "b" would join
            // \xBC.
            return "Grenzwert \xC3\xBC"
                   "berschritten";
        case AlarmState::low:
            return "Grenzwert unterschritten";
        case AlarmState::fault:
            return "Messung gest\xC3\xB6rt";
        case AlarmState::normal:
            break;
    }
    return "Wieder im Bereich";
}

std::string alarmNoticeBody(const AlarmEvent& event, const AlarmUnit& unit) {
    // An empty optional becomes words here and is not dereferenced.
    const auto value = [&] { return event.value ? valueText(*event.value, unit) : std::string("kein Messwert"); };
    const auto limit = [&] { return event.limit ? valueText(*event.limit, unit) : std::string("keinem Grenzwert"); };
    switch (event.state) {
        case AlarmState::high:
            return value() +
                   " \xC3\xBC"
                   "ber " +
                   limit();
        case AlarmState::low:
            return value() + " unter " + limit();
        case AlarmState::fault:
            return "seit " + durationText(event.withoutReading) + " kein Messwert";
        case AlarmState::normal:
            break;
    }
    const std::string after = "nach " + durationText(event.held);
    // Tested before worst, so the end of a fault tells the new reading even if the event carries a
    // worst value.
    if (event.previous == AlarmState::fault) return after + " wieder gemessen: " + value();
    if (!event.worst) return after;
    const char* worst = event.previous == AlarmState::low ? "Tiefstwert "
                                                          : "H\xC3\xB6"
                                                            "chstwert ";
    return after + ", " + worst + valueText(*event.worst, unit);
}

std::string alarmStatusSuffix(AlarmState state) {
    // Without this, alarmSummary would add its text for a cleared alarm to the status bar.
    if (state == AlarmState::normal) return "";
    return std::string("  \xE2\x80\x93  Alarm: ") + alarmSummary(state);
}
