// The texts of an alarm: the line each change of the alarm state gives on
// standard error, and its numbers as the alarm command gets them.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "alarm.h"
#include "quantity.h"

// How an alarm's values are written: the quantity's decimals and unit, else
// volts with three decimals and "V".
struct AlarmUnit {
    int decimals = 3;
    std::string unit = "V";
};

AlarmUnit alarmUnitOf(const std::optional<Quantity>& quantity);

// "42.70": the number alone, a decimal point whatever the locale.
std::string alarmNumber(double value, const AlarmUnit& unit);

// "3 min 12 s", "1 h 0 min 5 s", "12 s": whole seconds, cut short; under
// ten seconds in tenths, "0.5 s".
std::string durationText(std::chrono::milliseconds duration);

// "alarm high: 42.70 cm above 40.00 cm", "alarm low: 1.20 cm below 5.00 cm",
// "alarm fault: no reading for 10 s", "alarm cleared after 3 min 12 s, worst
// 44.10 cm"; without the program's name.
std::string alarmEventText(const AlarmEvent& event, const AlarmUnit& unit);
