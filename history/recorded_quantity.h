// The quantity of a recording made with one. The file holds its name and
// unit in the header ("Füllstand [cm]") and each reading's value, but not its
// calibration: the values themselves, one per raw value, stand in for it,
// so that every recorded value is shown exactly as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quantity.h"

class RecordedQuantity {
public:
    explicit RecordedQuantity(std::string column);

    // A good reading's raw value and its value as the row holds it, a
    // number with a decimal point. False when the text is no such number.
    bool add(int raw, std::string_view value);

    // The name and unit from the column; points at every raw value seen,
    // with the value first recorded for it; the most decimals any value had.
    Quantity quantity() const;

    // Rows whose raw value had been recorded with another value before: the
    // calibration changed within the file.
    long long disagreeing() const { return m_disagreeing; }

private:
    std::string m_column;
    std::vector<double> m_valueOfRaw;  // NaN where no value was seen
    int m_decimals = 0;
    long long m_disagreeing = 0;
};
