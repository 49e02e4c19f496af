/*
 * Turns readings into CSV lines and recognises such lines again when a file is opened. For
 * writing, a moment is split into whole seconds and milliseconds, converted to local calendar
 * time, given its offset from UTC and joined with the raw value, the volts and the state name. The
 * header and row checks accept what the writing side makes, with either platform's line end, so a
 * change to the header, the timestamp or a state name affects both sides. Nothing is kept between
 * calls.
 */
#include "recording_row.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "value_text.h"

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysSinceEpoch(long long year, unsigned month, unsigned day) {
    // January and February count as the end of the year before, so that a leap day is the last day
    // of its year and shifts no month.
    year -= month <= 2;
    // Division truncates towards zero, so a negative year is lowered by 399 first: year -1 gives
    // era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 here and February 11; (153 * m + 2) / 5 gives the days before month m, 31
    // for April (m = 1).
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 lie between 0000-03-01 and the epoch. 1970-01-01 is
    // era 4, year 369, day 306: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// Seconds since the epoch that the calendar time would be if it were UTC.
long long secondsAsIfUtc(const std::tm& time) {
    const long long days = daysSinceEpoch(time.tm_year + 1900LL, static_cast<unsigned>(time.tm_mon + 1),
                                          static_cast<unsigned>(time.tm_mday));
    return days * 86400 + time.tm_hour * 3600LL + time.tm_min * 60LL + time.tm_sec;
}

// The field that is the whole of `text`, unquoted; nullopt if it is none:
// a stray quote, or text after the closing one.
std::optional<std::string> wholeCsvField(std::string_view text) {
    if (text.empty() || text.front() != '"') {
        if (text.find('"') != std::string_view::npos || text.find(',') != std::string_view::npos) return std::nullopt;
        return std::string(text);
    }
    std::string field;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
        } else {
            // The closing quote ends the line.
            if (i + 1 != text.size()) return std::nullopt;
            return field;
        }
    }
    return std::nullopt;  // never closed
}

}  // namespace

const char* stateName(ReadingState state) {
    switch (state) {
        case ReadingState::ok:
            return "ok";
        case ReadingState::readError:
            return "read-error";
        case ReadingState::noBoard:
            // Leaves the switch for the return below, so that every path returns a name.
            break;
    }
    return "no-board";
}

std::string utcOffsetText(int minutes) {
    // The sign is written separately: -30 gives "-00:30", where the hours alone, being 0, would
    // lose it.
    const int offset = std::abs(minutes);
    char text[32];
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string isoTimestamp(const std::tm& local, int milliseconds, int utcOffsetMinutes) {
    char text[96];  // room for any int the fields may hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return text + utcOffsetText(utcOffsetMinutes);
}

std::tm localCalendarTime(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

namespace {

// The whole seconds at or before `moment` (also before the epoch) and the milliseconds after them.
std::pair<std::time_t, int> secondsAndMilliseconds(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    // The cast truncates towards zero: -1500 ms becomes -1 s, which lies after the moment. One
    // second less gives -2 s and 500 ms, so the milliseconds are never negative.
    if (seconds > sinceEpoch) seconds -= std::chrono::seconds(1);
    return {static_cast<std::time_t>(seconds.count()), static_cast<int>((sinceEpoch - seconds).count())};
}

// The offset in force at that second, daylight saving time included.
int offsetMinutesAt(std::time_t time, const std::tm& local) {
    // Local time read as if it were UTC is ahead of the true count by the offset: one hour east
    // gives 3600 s, thus 60.
    return static_cast<int>((secondsAsIfUtc(local) - static_cast<long long>(time)) / 60);
}

}  // namespace

int utcOffsetMinutes(std::chrono::system_clock::time_point moment) {
    const std::time_t time = secondsAndMilliseconds(moment).first;
    return offsetMinutesAt(time, localCalendarTime(time));
}

std::string localIsoTimestamp(std::chrono::system_clock::time_point moment) {
    // Split once, so that the calendar fields, the milliseconds and the offset all belong to the
    // same second.
    const auto [time, millis] = secondsAndMilliseconds(moment);
    const std::tm local = localCalendarTime(time);
    return isoTimestamp(local, millis, offsetMinutesAt(time, local));
}

std::string recordingRow(const std::string& time, ReadingState state, int raw, float level) {
    std::string row = time + ",";
    // Both branches write the same number of commas, so the state stays the fourth field: a tick
    // without a board gives "time,,,no-board".
    if (state == ReadingState::ok)
        row += std::to_string(raw) + "," + voltsNumber(level);
    else
        row += ",";
    return row + "," + stateName(state) + RECORDING_LINE_END;
}

std::string recordingRow(const Reading& reading, const std::optional<Quantity>& quantity) {
    std::string row =
        recordingRow(localIsoTimestamp(reading.time), reading.state, reading.raw, levelOfRaw(reading.raw));
    if (!quantity) return row;
    // The quantity's value goes before the line end.
    row.resize(row.size() - std::string_view(RECORDING_LINE_END).size());
    return row + "," + quantityNumberOfReading(*quantity, reading) + RECORDING_LINE_END;
}

std::string csvField(const std::string& text) {
    const bool blankAtAnEnd =
        !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
    if (!blankAtAnEnd && text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string recordingHeader(const std::optional<Quantity>& quantity) {
    if (!quantity) return RECORDING_HEADER;
    // Quoted here because isRecordingHeader takes everything after the fixed columns as one field
    // and refuses a bare comma in it.
    return std::string(RECORDING_HEADER) + "," + csvField(quantityColumnName(*quantity));
}

bool isRecordingHeader(std::string_view firstLine, std::optional<std::string>* quantityColumn) {
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
    std::optional<std::string> column;
    const std::string_view fixed = RECORDING_HEADER;
    // For a line shorter than the header substr just gives less, and the comparison fails.
    if (firstLine.substr(0, fixed.size()) != fixed) return false;
    if (firstLine.size() > fixed.size()) {
        // Without the comma it is a longer fourth name, such as "states", not a fifth column.
        if (firstLine[fixed.size()] != ',') return false;
        column = wholeCsvField(firstLine.substr(fixed.size() + 1));
        // A quantity always has a name.
        if (!column || column->empty()) return false;
    }
    // Written only on success; after a false result the caller's value is unchanged.
    if (quantityColumn) *quantityColumn = column;
    return true;
}

std::string notARecordingReason() {
    return std::string("not a recording of this program (its first line is not ") + RECORDING_HEADER + ")";
}

std::string otherColumnsReason(const std::string& found, const std::string& expected) {
    return "a recording with the columns \"" + found + "\", not \"" + expected + "\"";
}

bool looksLikeRecordingRow(const std::string& line) {
    // "2026-12-16T09:30:01.123+01:00": a digit wherever the pattern has a 9.
    const std::string shape = "9999-99-99T99:99:99.999+99:99,";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        // The cast matters: isdigit is undefined for a negative char, which a byte of UTF-8 text
        // can be.
        const bool fits = shape[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                          : shape[i] == '+' ? c == '+' || c == '-'
                                            : c == shape[i];
        if (!fits) return false;
    }
    // Then raw,volts,state and perhaps a quantity's value: the state is the
    // fourth field.
    std::string rest = line.substr(shape.size());
    if (!rest.empty() && rest.back() == '\r') rest.pop_back();
    size_t stateAt = 0;
    // Skips raw and volts, which may be empty and are not checked: in "512,1.801,ok" stateAt goes
    // from 0 to 4 to 10.
    for (int comma = 0; comma < 2; ++comma) {
        stateAt = rest.find(',', stateAt);
        if (stateAt == std::string::npos) return false;
        ++stateAt;
    }
    const size_t stateEnd = rest.find(',', stateAt);
    // One field may follow the state; a further comma means too many columns.
    if (stateEnd != std::string::npos && rest.find(',', stateEnd + 1) != std::string::npos) return false;
    const std::string name =
        rest.substr(stateAt, stateEnd == std::string::npos ? std::string::npos : stateEnd - stateAt);
    // A new state has to be added to this list too, or rows with it are not recognised.
    for (const ReadingState s : {ReadingState::ok, ReadingState::readError, ReadingState::noBoard})
        if (name == stateName(s)) return true;
    return false;
}
