/*
 * Reads, checks and writes the settings of a quantity. quantityFrom is the top: it reads the file
 * through readQuantityFile, lays the switches over it, and hands out a Quantity only when the
 * whole is consistent. Both sources go through the same small checks, which return an empty string
 * for good input and otherwise a message that the caller prefixes with a switch or a file and
 * line. Numbers pass through parseNumber and shortNumberText, so that what quantityFileText writes
 * can be read back.
 */
#include "quantity_settings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A quantity file is a few lines; anything much larger is some other file.
constexpr std::streamsize QUANTITY_FILE_LARGEST = 64 * 1024;

// How many characters a UTF-8 text has, or nullopt if it is not UTF-8.
std::optional<size_t> utf8Length(const std::string& text) {
    size_t count = 0;
    // count goes up once per character while i moves on by that character's bytes.
    for (size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Length 0 is a byte that cannot begin a character. The second test keeps the loop below
        // from reading past the end when the text stops inside a character.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 BC that is 3, and the next byte makes it 3 * 64 + 0x3C = 0xFC,
        // "ü".
        unsigned int code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
        static const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // smallest is indexed by the length in bytes. C0 80 decodes to 0, which is below 0x80 and
        // so refused as overlong.
        if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
        i += length;
    }
    return count;
}

// Expects text that utf8Length has accepted: after C2 comes a byte of at least 80, so testing the
// upper bound 9F is enough.
bool hasControlCharacter(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080..U+009F, the C1 controls: C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// The UTF-8 check has to come first, because both the count of characters and the search for
// control characters rely on it. With shortest 0 an empty text passes.
std::string textFault(const std::string& text, size_t shortest, size_t longest) {
    const std::optional<size_t> length = utf8Length(text);
    if (!length) return "not valid UTF-8";
    if (*length < shortest) return "empty";
    if (*length > longest) return "longer than " + std::to_string(longest) + " characters";
    if (hasControlCharacter(text)) return "contains a control character";
    return "";
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits at the first colon. A second one, as in "1:2:3", stays in the value part, where
// parseNumber refuses it. point is written only on success.
std::string parsePoint(const std::string& text, CalibrationPoint& point) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return "a point is VOLTS:VALUE, not \"" + text + "\"";
    const std::optional<double> volts = parseNumber(trimmed(text.substr(0, colon)));
    const std::optional<double> value = parseNumber(trimmed(text.substr(colon + 1)));
    if (!volts || !value) return "not a finite number with a decimal point: \"" + text + "\"";
    point = {*volts, *value};
    return "";
}

// The alarm's lines of a quantity file: where each goes and how it is checked.
struct AlarmLine {
    // Points into the AlarmFileSettings given to alarmSetting, so it is good only as long as that
    // object lives.
    std::optional<double>* target;
    std::string (*fault)(const std::string&, double&);
};

// An empty result means that the key is none of the alarm's, not that its value is wrong;
// readQuantityFile then tries its remaining keys.
std::optional<AlarmLine> alarmSetting(const std::string& key, AlarmFileSettings& alarm) {
    if (key == "alarm_above") return AlarmLine{&alarm.above, alarmLimitFault};
    if (key == "alarm_below") return AlarmLine{&alarm.below, alarmLimitFault};
    if (key == "alarm_hysteresis") return AlarmLine{&alarm.hysteresis, alarmHysteresisFault};
    if (key == "alarm_delay") return AlarmLine{&alarm.delay, alarmSecondsFault};
    if (key == "alarm_fault") return AlarmLine{&alarm.fault, alarmSecondsFault};
    return std::nullopt;
}

}  // namespace

std::optional<double> parseNumber(const std::string& text) {
    // from_chars takes no '+', which people write; and never the locale's comma.
    const size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    // Refuses an empty text and a lone "+". The second test is for "+-5", which would otherwise
    // pass as -5 once the plus is skipped.
    if (start == text.size() || (start == 1 && text[1] == '-')) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // The end must be reached, so "1,5" fails at the comma and "3 V" at the blank. from_chars also
    // reads "inf" and "nan", which isfinite turns away.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string shortNumberText(double value) {
    char digits[64];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code needs no look.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

std::string quantityNameFault(const std::string& name) {
    return textFault(name, 1, QUANTITY_NAME_LONGEST);
}

std::string quantityUnitFault(const std::string& unit) {
    return textFault(unit, 0, QUANTITY_UNIT_LONGEST);
}

std::string calibrationFault(const std::vector<CalibrationPoint>& points) {
    if (points.size() < 2) return "at least two points are needed";
    // The comparison is negated so that a NaN fails too. Equal volts must fail because
    // quantityValue and defaultDecimals divide by the difference of neighbouring volts.
    for (size_t i = 1; i < points.size(); ++i)
        if (!(points[i].volts > points[i - 1].volts))
            return "the volts must increase from point to point (" + shortNumberText(points[i].volts) + " after " +
                   shortNumberText(points[i - 1].volts) + ")";
    return "";
}

std::string decimalsFault(const std::string& text, int& decimals) {
    int value = -1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the digits is a fault, so "2.5" is refused rather than read as 2.
    // decimals keeps its old value on a fault.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 ||
        value > QUANTITY_DECIMALS_MOST)
        return "a whole number from 0 to " + std::to_string(QUANTITY_DECIMALS_MOST) + ", not \"" + text + "\"";
    decimals = value;
    return "";
}

std::string parseCalibration(const std::string& text, std::vector<CalibrationPoint>& points) {
    points.clear();
    size_t start = 0;
    // Each round takes the text up to the next comma. In "0.5:0,3.1:120" the comma is at 5, so the
    // second round starts at 6. At the last point comma is npos, and substr cuts the huge count to
    // the end of the text. An empty text or a trailing comma gives an empty point, which
    // parsePoint refuses.
    while (true) {
        const size_t comma = text.find(',', start);
        CalibrationPoint point;
        const std::string fault = parsePoint(text.substr(start, comma - start), point);
        if (!fault.empty()) return fault;
        points.push_back(point);
        if (comma == std::string::npos) return "";
        start = comma + 1;
    }
}

std::string calibrationText(const std::vector<CalibrationPoint>& points) {
    std::string text;
    for (const CalibrationPoint& point : points)
        text += (text.empty() ? "" : ",") + shortNumberText(point.volts) + ":" + shortNumberText(point.value);
    return text;
}

// Stops at the first fault, and file then holds what was read before it. A single point passes
// here; quantityFrom checks the number of points, since --calibration may replace them.
std::string readQuantityFile(const std::string& path, QuantityFile& file) {
    file = {};
    // The name is UTF-8 on every platform.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) return path + ": cannot be read";
    // One byte more than allowed is asked for, so that a file that is too large shows in gcount
    // without being read whole. A smaller file ends the read early, which sets the fail bit but
    // not the bad bit, hence the test of bad() alone.
    std::string text(static_cast<size_t>(QUANTITY_FILE_LARGEST) + 1, '\0');
    in.read(text.data(), QUANTITY_FILE_LARGEST + 1);
    if (in.bad()) return path + ": cannot be read";
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.gcount() > QUANTITY_FILE_LARGEST) return path + ": larger than a quantity file can be (64 KiB)";
    // A byte order mark, as some Windows editors write one.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    std::istringstream lines(text);
    std::string line;
    // Blank lines and comments count too, so number is the line an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Tested before comments are skipped, so a comment must be UTF-8 as well.
        if (!utf8Length(line)) return where + "not valid UTF-8";
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // Only the first "=" divides the line; a name or unit may contain more of them.
        const size_t equals = content.find('=');
        if (equals == std::string::npos) return where + "a line is KEY=VALUE or a # comment";
        const std::string key = trimmed(content.substr(0, equals));
        const std::string value = trimmed(content.substr(equals + 1));
        // Its message is complete with file, line and key, while those of the checks below still
        // get their prefix.
        const auto once = [&](bool given) { return given ? where + key + ": given more than once" : std::string(); };
        std::string fault;
        if (key == "name") {
            if ((fault = once(file.name.has_value())).empty()) {
                fault = quantityNameFault(value);
                if (fault.empty())
                    file.name = value;
                else
                    fault = where + "name: " + fault;
            }
        } else if (key == "unit") {
            if ((fault = once(file.unit.has_value())).empty()) {
                fault = quantityUnitFault(value);
                if (fault.empty())
                    file.unit = value;
                else
                    fault = where + "unit: " + fault;
            }
        } else if (key == "decimals") {
            if ((fault = once(file.decimals.has_value())).empty()) {
                int decimals = 0;
                fault = decimalsFault(value, decimals);
                if (fault.empty())
                    file.decimals = decimals;
                else
                    fault = where + "decimals: " + fault;
            }
        } else if (key == "point") {
            CalibrationPoint point;
            fault = parsePoint(value, point);
            if (fault.empty()) {
                // Comparing with the last point is enough to keep the whole list increasing.
                // calibrationFault gets just these two points, to word the message with their
                // volts.
                if (!file.points.empty() && !(point.volts > file.points.back().volts))
                    fault = where + "point: " + calibrationFault({file.points.back(), point});
                else
                    file.points.push_back(point);
            } else {
                fault = where + "point: " + fault;
            }
        } else if (const auto alarm = alarmSetting(key, file.alarm)) {
            if ((fault = once(alarm->target->has_value())).empty()) {
                double number = 0;
                fault = alarm->fault(value, number);
                if (fault.empty())
                    *alarm->target = number;
                else
                    fault = where + key + ": " + fault;
            }
        } else if (key == "alarm_command") {
            // A file copied from another machine must not name a program to run here.
            fault = where + "alarm_command: a program to run is given by --alarm-command only, never by a file";
        } else {
            fault = where + "unknown setting \"" + key + "\"";
        }
        if (!fault.empty()) return fault;
    }
    return "";
}

// The decimals are written even where they were derived, so reading the file back does not compute
// them anew. An empty unit gets no line, which reads back as no unit.
std::string quantityFileText(const Quantity& quantity, const AlarmFileSettings& alarm) {
    std::string text = "name=" + quantity.name + "\n";
    if (!quantity.unit.empty()) text += "unit=" + quantity.unit + "\n";
    text += "decimals=" + std::to_string(quantity.decimals) + "\n";
    for (const CalibrationPoint& point : quantity.points)
        text += "point=" + shortNumberText(point.volts) + ":" + shortNumberText(point.value) + "\n";
    // The pairs refer to the members of alarm and copy nothing.
    const std::pair<const char*, const std::optional<double>&> limits[] = {
        {"alarm_above", alarm.above}, {"alarm_below", alarm.below}, {"alarm_hysteresis", alarm.hysteresis},
        {"alarm_delay", alarm.delay}, {"alarm_fault", alarm.fault},
    };
    for (const auto& [key, value] : limits)
        if (value) text += std::string(key) + "=" + shortNumberText(*value) + "\n";
    return text;
}

std::string quantityFrom(const QuantitySwitches& switches, std::optional<Quantity>& quantity,
                         AlarmFileSettings* alarm) {
    // Both results are emptied first and filled only at the very end, so after a fault the caller
    // finds no half-made quantity and no alarm limits.
    quantity.reset();
    if (alarm) *alarm = {};
    if (!switches.repeated.empty()) return "--" + switches.repeated.front() + ": given more than once";
    QuantityFile file;
    // The file is read before the switches are checked, so a fault in it is reported even for a
    // setting that a switch would replace.
    if (switches.file) {
        if (switches.file->empty()) return "--quantity-file: no file named";
        const std::string fault = readQuantityFile(*switches.file, file);
        if (!fault.empty()) return fault;
    }
    Quantity result;
    if (switches.name) {
        const std::string fault = quantityNameFault(*switches.name);
        if (!fault.empty()) return "--quantity: " + fault;
        result.name = *switches.name;
    } else if (file.name) {
        result.name = *file.name;
    }
    if (switches.unit) {
        const std::string fault = quantityUnitFault(*switches.unit);
        if (!fault.empty()) return "--unit: " + fault;
        result.unit = *switches.unit;
    } else if (file.unit) {
        result.unit = *file.unit;
    }
    // Stays optional until the points are known, since the default is computed from them.
    std::optional<int> decimals = file.decimals;
    if (switches.decimals) {
        int value = 0;
        const std::string fault = decimalsFault(*switches.decimals, value);
        if (!fault.empty()) return "--decimals: " + fault;
        decimals = value;
    }
    // The switch replaces the file's points as a whole; the two lists are never merged.
    if (switches.calibration) {
        std::string fault = parseCalibration(*switches.calibration, result.points);
        if (fault.empty()) fault = calibrationFault(result.points);
        if (!fault.empty()) return "--calibration: " + fault;
    } else {
        result.points = file.points;
    }

    const bool named = switches.name || file.name;
    const bool calibrated = switches.calibration || !file.points.empty();
    const std::string source = switches.file ? *switches.file + ": " : "";
    // With neither a name nor points there is no quantity, which is fine only if nothing else was
    // given. A file with nothing but alarm limits is therefore a fault.
    if (!named && !calibrated) {
        if (switches.unit) return "--unit needs --quantity";
        if (switches.decimals) return "--decimals needs --quantity";
        if (switches.file) return source + "names no quantity (name=) and has no points (point=)";
        return "";
    }
    if (!named) return switches.file ? source + "no name= and no --quantity" : "--calibration needs --quantity";
    if (!calibrated)
        return switches.file ? source + "no point= and no --calibration" : "--quantity needs --calibration";
    // Points from --calibration have passed this check above, so a fault here comes from the file,
    // for instance a single point=.
    if (const std::string fault = calibrationFault(result.points); !fault.empty()) return source + "point: " + fault;
    // Must follow the check above, as defaultDecimals divides by the steps in volts. For 0.5:0 and
    // 3.1:120 one raw step is about 0.16, so one decimal is chosen: 1 is more than the step, 0.1
    // is not.
    result.decimals = decimals ? *decimals : defaultDecimals(result.points);
    quantity = result;
    if (alarm) *alarm = file.alarm;
    return "";
}
