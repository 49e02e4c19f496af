/*
 * Decides the alarm state from one reading at a time and returns an event only when the state
 * changes. Each good reading first updates four runs, which measure how long the value has been
 * beyond each limit or back inside it; the current state then picks which of these runs may change
 * it. Readings without a value skip the runs and can only lead to a fault. Readings must be passed
 * in the order of their times, since each is measured against the one before.
 */
#include "alarm.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

// The time between two readings; a clock set back gives none, not less.
milliseconds between(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(to - from));
}

}  // namespace

const char* alarmStateName(AlarmState state) {
    switch (state) {
        case AlarmState::normal:
            return "normal";
        case AlarmState::high:
            return "high";
        case AlarmState::low:
            return "low";
        case AlarmState::fault:
            return "fault";
    }
    // Reached only by a value outside the enumeration.
    return "normal";
}

// The first reading on a side starts its run at 0, which already satisfies a delay of 0. With a
// delay of 2 s and good readings beyond the limit at 0, 1 and 2 s, elapsed is 0, 1 and 2 s, and
// the third one changes the state.
void AlarmJudge::advance(Run& run, bool holds, milliseconds sinceLastGood) const {
    if (!holds) {
        run.active = false;
    } else if (!run.active) {
        run.active = true;
        run.elapsed = milliseconds(0);
    } else {
        run.elapsed += sinceLastGood;
    }
}

std::optional<AlarmEvent> AlarmJudge::judge(const Reading& reading, std::optional<double> value) {
    if (!started_) {
        started_ = true;
        // Set by the first reading even when it has no value, so that the fault time then counts
        // from the start.
        stateSince_ = lastGood_ = reading.time;
    }
    if (reading.state != ReadingState::ok || !value) {
        lastWasGood_ = false;
        // The test for the fault state keeps a lasting fault to a single event.
        if (limits_.fault && state_ != AlarmState::fault && between(lastGood_, reading.time) >= *limits_.fault)
            return change(AlarmState::fault, reading, std::nullopt);
        return std::nullopt;
    }

    const double v = *value;
    // Only the time between two good readings in a row counts towards a run.
    const milliseconds since = lastWasGood_ ? between(lastGood_, reading.time) : milliseconds(0);
    // Only now, as the time since the last good reading was taken from the old values just above.
    lastGood_ = reading.time;
    lastWasGood_ = true;
    // After a fault every run starts anew with this reading.
    if (state_ == AlarmState::fault) beyondAbove_ = beyondBelow_ = backFromAbove_ = backFromBelow_ = Run{};
    const std::optional<double>& above = limits_.above;
    const std::optional<double>& below = limits_.below;
    advance(beyondAbove_, above && v > *above, since);
    advance(beyondBelow_, below && v < *below, since);
    // With a limit of 50 and a hysteresis of 2 the alarm needs more than 50 and clears at 48 or
    // less; between the two neither run is active, so the state stays.
    advance(backFromAbove_, above && v <= *above - limits_.hysteresis, since);
    advance(backFromBelow_, below && v >= *below + limits_.hysteresis, since);
    if (state_ == AlarmState::high) worst_ = std::max(worst_, v);
    if (state_ == AlarmState::low) worst_ = std::min(worst_, v);

    AlarmState to = state_;
    switch (state_) {
        case AlarmState::normal:
        case AlarmState::fault:
            // None of the three outcomes is fault, so a good reading always ends one.
            to = satisfied(beyondAbove_)   ? AlarmState::high
                 : satisfied(beyondBelow_) ? AlarmState::low
                                           : AlarmState::normal;
            break;
        case AlarmState::high:
            // The runs beyond the other limit were counted during the alarm too, so a value that
            // crossed the whole band goes straight from high to low.
            if (satisfied(backFromAbove_)) to = satisfied(beyondBelow_) ? AlarmState::low : AlarmState::normal;
            break;
        case AlarmState::low:
            if (satisfied(backFromBelow_)) to = satisfied(beyondAbove_) ? AlarmState::high : AlarmState::normal;
            break;
    }
    if (to == state_) return std::nullopt;
    return change(to, reading, v);
}

AlarmEvent AlarmJudge::change(AlarmState to, const Reading& reading, std::optional<double> value) {
    AlarmEvent event;
    event.time = reading.time;
    event.state = to;
    event.previous = state_;
    event.value = value;
    event.held = between(stateSince_, reading.time);
    if (state_ == AlarmState::high || state_ == AlarmState::low) event.worst = worst_;
    if (to == AlarmState::high || (to == AlarmState::normal && state_ == AlarmState::high)) event.limit = limits_.above;
    if (to == AlarmState::low || (to == AlarmState::normal && state_ == AlarmState::low)) event.limit = limits_.below;
    if (to == AlarmState::fault) event.withoutReading = between(lastGood_, reading.time);
    // After the event has taken the old extreme: this value starts the one for the new state.
    if (value) worst_ = *value;
    state_ = to;
    stateSince_ = reading.time;
    return event;
}
