// Limits and alarms: the alarm state decided on each tick from the newest
// reading's value (the quantity's, else volts). Without the toolkit, so that
// both programs judge a reading the same way.
//
// - Beyond a limit means strictly beyond: a value equal to it is inside.
//   An alarm clears once the value is back by the hysteresis inside its
//   limit; a value exactly there is back.
// - With a delay the value must stay beyond (or back inside) that long,
//   measured by the readings' times, before the state changes. A good
//   reading on the other side interrupts the run; readings without a value
//   neither interrupt it nor count towards it: only the time between two
//   good readings on the same side counts.
// - Readings without a value never trip or clear high and low; for the
//   fault time in a row (since the last good reading) they trip a fault.
//   The first good reading clears it and is judged at once, as after a
//   start: without a delay a value beyond a limit goes from fault straight
//   to high or low; with a delay the state goes to normal and the delay
//   runs anew.
#pragma once

#include <chrono>
#include <optional>

#include "reading.h"

struct AlarmLimits {
    std::optional<double> above, below;  // in the quantity's unit, else volts
    double hysteresis = 0;               // >= 0
    std::chrono::milliseconds delay{0};  // >= 0
    // No good reading for this long trips a fault; none: never.
    std::optional<std::chrono::milliseconds> fault;

    // Whether any alarm is configured at all.
    bool any() const { return above || below || fault; }
};

enum class AlarmState { normal, high, low, fault };

// "normal", "high", "low", "fault".
const char* alarmStateName(AlarmState state);

struct AlarmEvent {
    std::chrono::system_clock::time_point time;  // of the reading that changed the state
    AlarmState state = AlarmState::normal;
    AlarmState previous = AlarmState::normal;
    std::optional<double> value;  // the reading's value; none for a fault
    // high: the upper limit; low: the lower one; back to normal from high or
    // low: the limit that held; none otherwise.
    std::optional<double> limit;
    // Leaving high or low: the highest (lowest) value while it held.
    std::optional<double> worst;
    // How long the previous state held (since the first reading for the first).
    std::chrono::milliseconds held{0};
    // A fault: how long there has been no good reading.
    std::chrono::milliseconds withoutReading{0};
};

class AlarmJudge {
public:
    explicit AlarmJudge(const AlarmLimits& limits) : limits_(limits) {}

    // One tick: `value` is the reading's value when it is ok (the caller
    // converts), none otherwise. The event when the state changes.
    std::optional<AlarmEvent> judge(const Reading& reading, std::optional<double> value);

    AlarmState state() const { return state_; }
    const AlarmLimits& limits() const { return limits_; }

private:
    // The time a condition has held over good readings in a row.
    struct Run {
        bool active = false;
        std::chrono::milliseconds elapsed{0};
    };
    void advance(Run& run, bool holds, std::chrono::milliseconds sinceLastGood) const;
    bool satisfied(const Run& run) const { return run.active && run.elapsed >= limits_.delay; }
    AlarmEvent change(AlarmState to, const Reading& reading, std::optional<double> value);

    AlarmLimits limits_;
    AlarmState state_ = AlarmState::normal;
    bool started_ = false;
    std::chrono::system_clock::time_point stateSince_, lastGood_;
    bool lastWasGood_ = false;
    double worst_ = 0;
    Run beyondAbove_, beyondBelow_, backFromAbove_, backFromBelow_;
};
