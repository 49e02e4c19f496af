// What the history shows a raw converter value as: volts, the converter's
// own units, or a quantity in its unit. The store keeps raw values; this
// turns them, and the store's extremes and means, into the values shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "history_store.h"
#include "quantity.h"

struct HistoryUnit {
    enum class Kind { volts, raw, quantity };
    Kind kind = Kind::volts;
    // The quantity shown (kind quantity) or kept beside volts or raw values,
    // for an export's column.
    std::optional<Quantity> quantity;

    static HistoryUnit volts() { return {}; }
    static HistoryUnit raw() { return {Kind::raw, std::nullopt}; }
    static HistoryUnit of(Quantity quantity) { return {Kind::quantity, std::move(quantity)}; }

    // The value shown for a raw value, or a mean of them.
    double shown(double raw) const;
    // The least and greatest value shown for raw values from `rawMin` to
    // `rawMax`: a calibration may fall as the volts rise, or bend back.
    std::pair<double, double> shownRange(double rawMin, double rawMax) const;
    // "1.802 V", "512" (a mean "512.3"), "42.70 cm".
    std::string text(double shownValue, bool mean = false) const;
    // Decimals of a value shown, and the unit after a blank ("" for raw values).
    int decimals() const;
    // The least difference worth telling apart: one converter step in volts
    // or units, the last decimal of a quantity.
    double step() const;
    std::string unitName() const;

    bool operator==(const HistoryUnit& other) const { return kind == other.kind && quantity == other.quantity; }
    bool operator!=(const HistoryUnit& other) const { return !(*this == other); }
};

// A number with `decimals` decimals as printf rounds it, never "-0.0": a
// value a rounding error below zero is zero.
std::string fixedNumber(double value, int decimals);

// HistoryStatistics in the values shown.
struct ShownStatistics {
    std::int64_t readings = 0;
    std::int64_t missing = 0;
    double min = 0, max = 0;  // valid when readings > 0
    std::chrono::system_clock::time_point minTime, maxTime;
    double mean = 0;
    bool reduced = false;
};

// The statistics of [t0, t1) in `unit`. Where the calibration is straight
// over the span's readings they come from the store's own at once; where it
// bends among them, the mean and extremes are the values' own, taken reading
// by reading (seconds and minutes of older data by their means and extremes).
ShownStatistics shownStatistics(const HistoryStore& store, std::chrono::system_clock::time_point t0,
                                std::chrono::system_clock::time_point t1, const HistoryUnit& unit);
