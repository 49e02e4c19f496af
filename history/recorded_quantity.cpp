/*
 * Builds a calibration from the values met in rows: add() files each under its raw value, and
 * quantity() turns the filled slots into points in rising order of raw value, leaving the
 * collected values as they are.
 */
#include "recorded_quantity.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "value_text.h"

RecordedQuantity::RecordedQuantity(std::string column) : m_column(std::move(column)) {}

bool RecordedQuantity::add(int raw, std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), last, value).ptr != last || !std::isfinite(value)) return false;
    if (raw < 0) return false;
    const size_t point = text.find('.');
    // "42.70" gives 5 - 2 - 1 = 2 decimals. A value that disagrees below still counts here.
    if (point != std::string_view::npos)
        m_decimals = std::max(m_decimals, std::min(QUANTITY_DECIMALS_MOST, int(text.size() - point - 1)));
    // New slots hold NaN, since zero is a value a row may have.
    if (size_t(raw) >= m_valueOfRaw.size()) m_valueOfRaw.resize(size_t(raw) + 1, std::nan(""));
    double& known = m_valueOfRaw[size_t(raw)];
    if (std::isnan(known))
        known = value;
    else if (known != value)
        ++m_disagreeing;
    return true;
}

Quantity RecordedQuantity::quantity() const {
    Quantity quantity;
    // "NAME [UNIT]", or the name alone.
    const size_t open = m_column.rfind(" [");
    // For "Level [cm]" open is 5 and the unit takes 10 - 5 - 3 = 2 characters. Empty brackets fail
    // the size test and stay part of the name.
    if (open != std::string::npos && m_column.size() > open + 3 && m_column.back() == ']') {
        quantity.name = m_column.substr(0, open);
        quantity.unit = m_column.substr(open + 2, m_column.size() - open - 3);
    } else {
        quantity.name = m_column;
    }
    quantity.decimals = m_decimals;
    for (size_t raw = 0; raw < m_valueOfRaw.size(); ++raw)
        if (!std::isnan(m_valueOfRaw[raw])) quantity.points.push_back({voltsFromRaw(double(raw)), m_valueOfRaw[raw]});
    // A calibration needs two points: a file of one raw value (or none) shows
    // that value flat.
    while (quantity.points.size() < 2) {
        // Runs twice when no value was seen.
        const CalibrationPoint last = quantity.points.empty() ? CalibrationPoint{} : quantity.points.back();
        quantity.points.push_back({last.volts + 1, last.value});
    }
    return quantity;
}
