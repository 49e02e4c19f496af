// What a reading means: a quantity with a name and a unit, calibrated from
// volts by a table of points, shown with a number of decimals. Without the
// toolkit, so that the window, the logger, the recording and the publisher
// compute and write a value the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reading.h"

constexpr size_t QUANTITY_NAME_LONGEST = 32;  // characters, not bytes
constexpr size_t QUANTITY_UNIT_LONGEST = 16;
constexpr int QUANTITY_DECIMALS_MOST = 6;

struct CalibrationPoint {
    double volts = 0;
    double value = 0;
    bool operator==(const CalibrationPoint& other) const { return volts == other.volts && value == other.value; }
};

struct Quantity {
    std::string name;  // UTF-8, 1-32 characters, no control characters
    std::string unit;  // UTF-8, 0-16 characters; empty: none
    int decimals = 0;
    std::vector<CalibrationPoint> points;  // two or more, volts strictly increasing
    bool operator==(const Quantity& other) const {
        return name == other.name && unit == other.unit && decimals == other.decimals && points == other.points;
    }
};

// The quantity at `volts`: linear between two points, the first or last
// segment extended beyond the ends.
double quantityValue(const std::vector<CalibrationPoint>& points, double volts);

// The quantity of a raw converter value, or of a mean of them.
double quantityOfRaw(const Quantity& quantity, double raw);

// The fewest decimals that still show one raw step (3.6 V / 1023) at the
// calibration's steepest segment, at most 6.
int defaultDecimals(const std::vector<CalibrationPoint>& points);

// "42.70": the value with the quantity's decimals and a decimal point,
// halves rounded away from zero as a person rounds them, never "-0.00".
std::string quantityNumber(double value, int decimals);

// "      42.70 cm": six blanks, the number, a blank and the unit (none
// without one), as the value box shows it.
std::string quantityText(const Quantity& quantity, double value);

// "Füllstand [cm]", or the name alone without a unit: the recording's column.
std::string quantityColumnName(const Quantity& quantity);

// The value text of a reading for a recording or a message: empty unless ok.
std::string quantityNumberOfReading(const Quantity& quantity, const Reading& reading);
