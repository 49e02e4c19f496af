/*
 * Converts between raw values, levels (the raw value as a share of full scale) and volts, and
 * formats them with fixed decimals and a point in every locale.
 */
#include "value_text.h"

#include <charconv>

namespace {

double voltsOfLevel(float level) {
    return static_cast<double>(level) * static_cast<double>(VOLTS_FULL_SCALE);
}

}  // namespace

// std::to_chars never consults the locale.
std::string fixedText(double value, int decimals) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the string is built from the range it filled.
    return std::string(digits, result.ptr);
}

float levelOfRaw(int raw) {
    return static_cast<float>(raw) / ADC_FULL_SCALE;
}

double voltsFromRaw(double raw) {
    // 3.6f as a double is 3.5999999; the full scale is 3.6 V exactly.
    constexpr double exactVoltsFullScale = 3.6;
    return raw / static_cast<double>(ADC_FULL_SCALE) * exactVoltsFullScale;
}

std::string voltsNumber(float level) {
    return fixedText(voltsOfLevel(level), 3);
}

std::string voltText(float level) {
    return "      " + voltsNumber(level) + "V";
}

std::string rawText(float level) {
    // Rounding to no decimals hides the small float error of dividing by the full scale and
    // multiplying again.
    return "        " + fixedText(static_cast<double>(level) * static_cast<double>(ADC_FULL_SCALE), 0);
}
