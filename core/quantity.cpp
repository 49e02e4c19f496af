#include "quantity.h"

#include <algorithm>
#include <cmath>

#include "value_text.h"

double quantityValue(const std::vector<CalibrationPoint>& points, double volts) {
    // The segment that holds `volts`; the first or last one beyond the ends.
    // A recording's values may stand in for a calibration of a thousand points.
    const auto upper = std::lower_bound(points.begin() + 1, points.end() - 1, volts,
                                        [](const CalibrationPoint& point, double v) { return point.volts < v; });
    const CalibrationPoint& a = *(upper - 1);
    const CalibrationPoint& b = *upper;
    if (volts == b.volts) return b.value;  // the point itself, not a sum that misses it by a bit
    return a.value + (volts - a.volts) * (b.value - a.value) / (b.volts - a.volts);
}

double quantityOfRaw(const Quantity& quantity, double raw) {
    return quantityValue(quantity.points, voltsFromRaw(raw));
}

int defaultDecimals(const std::vector<CalibrationPoint>& points) {
    double steepest = 0;
    for (size_t i = 1; i < points.size(); ++i)
        steepest = std::max(
            steepest, std::fabs((points[i].value - points[i - 1].value) / (points[i].volts - points[i - 1].volts)));
    const double step = steepest * voltsFromRaw(1);
    int decimals = 0;
    // A last digit of 10^-d still changes with one step; a tolerance for
    // steps such as 0.1 that a double holds a little below their value.
    while (decimals < QUANTITY_DECIMALS_MOST && std::pow(10.0, -decimals) > step * (1 + 1e-9)) ++decimals;
    return decimals;
}

std::string quantityNumber(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    double whole = std::floor(std::fabs(scaled));
    const double fraction = std::fabs(scaled) - whole;
    // A value that a person computes as exactly half way (42.125 at two
    // decimals) may come out of the interpolation a hair below it: a few
    // units in the last place, far less than the part of a digit that
    // decides the rounding of any value a double holds to that digit.
    const double hair = std::min(1e-6, 1e-12 * std::max(1.0, std::fabs(scaled)));
    if (fraction >= 0.5 - hair) whole += 1;
    if (whole == 0) return fixedText(0.0, decimals);
    return fixedText(std::copysign(whole, scaled) / scale, decimals);
}

std::string quantityText(const Quantity& quantity, double value) {
    std::string text = "      " + quantityNumber(value, quantity.decimals);
    if (!quantity.unit.empty()) text += " " + quantity.unit;
    return text;
}

std::string quantityColumnName(const Quantity& quantity) {
    return quantity.unit.empty() ? quantity.name : quantity.name + " [" + quantity.unit + "]";
}

std::string quantityNumberOfReading(const Quantity& quantity, const Reading& reading) {
    if (reading.state != ReadingState::ok) return "";
    return quantityNumber(quantityOfRaw(quantity, reading.raw), quantity.decimals);
}
