#include "recording_row.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "value_text.h"

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysSinceEpoch(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// Seconds since the epoch that the calendar time would be if it were UTC.
long long secondsAsIfUtc(const std::tm& time) {
    const long long days = daysSinceEpoch(time.tm_year + 1900LL, static_cast<unsigned>(time.tm_mon + 1),
                                          static_cast<unsigned>(time.tm_mday));
    return days * 86400 + time.tm_hour * 3600LL + time.tm_min * 60LL + time.tm_sec;
}

}  // namespace

const char* stateName(ReadingState state) {
    switch (state) {
        case ReadingState::ok:
            return "ok";
        case ReadingState::readError:
            return "read-error";
        case ReadingState::noBoard:
            break;
    }
    return "no-board";
}

std::string isoTimestamp(const std::tm& local, int milliseconds, int utcOffsetMinutes) {
    const int offset = std::abs(utcOffsetMinutes);
    char text[96];  // room for any int the fields may hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds,
                  utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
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

std::string localIsoTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch());
    // Floor division, so that a moment before the epoch still counts its milliseconds up.
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    if (seconds > sinceEpoch) seconds -= std::chrono::seconds(1);
    const int millis = static_cast<int>((sinceEpoch - seconds).count());
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    const std::tm local = localCalendarTime(time);
    // The offset in force at that moment, daylight saving time included.
    const long long offsetSeconds = secondsAsIfUtc(local) - static_cast<long long>(time);
    return isoTimestamp(local, millis, static_cast<int>(offsetSeconds / 60));
}

std::string recordingRow(const std::string& time, ReadingState state, int raw, float level) {
    std::string row = time + ",";
    if (state == ReadingState::ok)
        row += std::to_string(raw) + "," + voltsNumber(level);
    else
        row += ",";
    return row + "," + stateName(state) + RECORDING_LINE_END;
}

std::string recordingRow(const Reading& reading) {
    return recordingRow(localIsoTimestamp(reading.time), reading.state, reading.raw, levelOfRaw(reading.raw));
}

bool isRecordingHeader(std::string_view firstLine) {
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
    return firstLine == RECORDING_HEADER;
}

std::string notARecordingReason() {
    return std::string("not a recording of this program (its first line is not ") + RECORDING_HEADER + ")";
}

bool looksLikeRecordingRow(const std::string& line) {
    // "2026-12-16T09:30:01.123+01:00": a digit wherever the pattern has a 9.
    const std::string shape = "9999-99-99T99:99:99.999+99:99,";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        const bool fits = shape[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                          : shape[i] == '+' ? c == '+' || c == '-'
                                            : c == shape[i];
        if (!fits) return false;
    }
    const size_t state = line.rfind(',');
    if (state < shape.size()) return false;
    const std::string name = line.substr(state + 1);
    for (const ReadingState s : {ReadingState::ok, ReadingState::readError, ReadingState::noBoard})
        if (name == stateName(s) || name == std::string(stateName(s)) + "\r") return true;
    return false;
}
