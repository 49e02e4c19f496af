#include "history_unit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "value_text.h"

using namespace std::chrono;

namespace {

// The raw value of a calibration point's volts.
double rawOfVolts(double volts) {
    return volts / voltsFromRaw(1);
}

// Whether a calibration point lies strictly between two raw values: only
// there can the quantity bend.
bool bendsBetween(const Quantity& quantity, double rawMin, double rawMax) {
    // Beyond the end points the end segments go on straight.
    for (size_t i = 1; i + 1 < quantity.points.size(); ++i) {
        const double raw = rawOfVolts(quantity.points[i].volts);
        if (raw > rawMin && raw < rawMax) return true;
    }
    return false;
}

}  // namespace

std::string fixedNumber(double value, int decimals) {
    std::string text = fixedText(value, decimals);
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

double HistoryUnit::shown(double raw) const {
    switch (kind) {
        case Kind::raw:
            return raw;
        case Kind::quantity:
            return quantityOfRaw(*quantity, raw);
        case Kind::volts:
            break;
    }
    return voltsFromRaw(raw);
}

std::pair<double, double> HistoryUnit::shownRange(double rawMin, double rawMax) const {
    double least = shown(rawMin), greatest = shown(rawMax);
    if (least > greatest) std::swap(least, greatest);
    if (kind != Kind::quantity) return {least, greatest};
    // Between two points the quantity is straight: its extremes lie at the
    // ends or at a point within.
    for (const CalibrationPoint& point : quantity->points) {
        const double raw = rawOfVolts(point.volts);
        if (raw <= rawMin || raw >= rawMax) continue;
        least = std::min(least, point.value);
        greatest = std::max(greatest, point.value);
    }
    return {least, greatest};
}

int HistoryUnit::decimals() const {
    switch (kind) {
        case Kind::raw:
            return 0;
        case Kind::quantity:
            return quantity->decimals;
        case Kind::volts:
            break;
    }
    return 3;
}

double HistoryUnit::step() const {
    switch (kind) {
        case Kind::raw:
            return 1;
        case Kind::quantity:
            return std::pow(10.0, -quantity->decimals);
        case Kind::volts:
            break;
    }
    return voltsFromRaw(1);
}

std::string HistoryUnit::unitName() const {
    switch (kind) {
        case Kind::raw:
            return "";
        case Kind::quantity:
            return quantity->unit;
        case Kind::volts:
            break;
    }
    return "V";
}

std::string HistoryUnit::text(double shownValue, bool mean) const {
    // A mean of converter units has a tenth more to tell.
    const int places = kind == Kind::raw && mean ? 1 : decimals();
    // A quantity's value as the main window rounds it; volts and converter
    // units as printf rounds them, never "-0.0".
    std::string number;
    if (kind == Kind::quantity) {
        number = quantityNumber(shownValue, places);
    } else {
        number = fixedNumber(shownValue, places);
    }
    const std::string unit = unitName();
    return unit.empty() ? number : number + " " + unit;
}

ShownStatistics shownStatistics(const HistoryStore& store, system_clock::time_point t0, system_clock::time_point t1,
                                const HistoryUnit& unit) {
    const HistoryStatistics raw = store.statistics(t0, t1);
    ShownStatistics result;
    result.readings = raw.readings;
    result.missing = raw.missing;
    result.reduced = raw.reduced;
    if (raw.readings == 0) return result;
    if (unit.kind != HistoryUnit::Kind::quantity || !bendsBetween(*unit.quantity, raw.min, raw.max)) {
        // Straight over all readings: the extremes' values are the extremes
        // of the values, swapped where the quantity falls, and the mean's value
        // is the values' mean.
        const double atMin = unit.shown(raw.min), atMax = unit.shown(raw.max);
        const bool falls = atMin > atMax;
        result.min = falls ? atMax : atMin;
        result.max = falls ? atMin : atMax;
        result.minTime = falls ? raw.maxTime : raw.minTime;
        result.maxTime = falls ? raw.minTime : raw.maxTime;
        result.mean = unit.shown(raw.mean);
        return result;
    }
    // Each raw value's value looked up, not computed, for the ticks.
    std::vector<double> valueOfRaw(size_t(raw.max) + 1);
    for (int r = raw.min; r <= raw.max; ++r) valueOfRaw[size_t(r)] = unit.shown(r);
    double sum = 0;
    std::int64_t count = 0;
    result.min = std::numeric_limits<double>::infinity();
    result.max = -result.min;
    store.forEach(t0, t1, [&](const HistoryPoint& point) {
        if (point.state != ReadingState::ok) return;
        double least = valueOfRaw[size_t(point.raw)], greatest = least, value = least;
        if (point.span.count() > 0) {
            // An older second or minute: the value of its mean stands for its readings.
            std::tie(least, greatest) = unit.shownRange(point.min, point.max);
            value = unit.shown(point.mean);
        }
        if (least < result.min) {
            result.min = least;
            result.minTime = point.time;
        }
        if (greatest > result.max) {
            result.max = greatest;
            result.maxTime = point.time;
        }
        sum += value * double(point.readings);
        count += point.readings;
    });
    result.mean = count > 0 ? sum / double(count) : 0;
    return result;
}
