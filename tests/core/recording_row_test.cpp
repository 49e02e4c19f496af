// Rows of a recording, read back through a CSV reader; no display needed.
#include "recording_row.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "csv_reader.h"
#include "german_locale.h"
#include "value_text.h"

namespace {

std::tm calendar(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

struct TimestampCase {
    const char* name;
    std::tm local;
    int milliseconds, offsetMinutes;
    const char* expected;
};

TEST(RecordingRowTest, TimestampsAreIsoWithMillisecondsAndTheOffset) {
    const TimestampCase cases[] = {
        {"Central Europe", calendar(2026, 12, 16, 9, 30, 1), 123, 60, "2026-12-16T09:30:01.123+01:00"},
        {"India", calendar(2026, 12, 16, 14, 0, 1), 5, 330, "2026-12-16T14:00:01.005+05:30"},
        {"Newfoundland", calendar(2026, 7, 1, 23, 59, 59), 999, -150, "2026-07-01T23:59:59.999-02:30"},
        {"UTC", calendar(2027, 1, 1, 0, 0, 0), 0, 0, "2027-01-01T00:00:00.000+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(isoTimestamp(c.local, c.milliseconds, c.offsetMinutes), c.expected) << c.name;
}

#ifndef _WIN32
// The offset follows the time zone and its daylight saving time at that moment.
TEST(RecordingRowTest, TheLocalTimestampCarriesTheZonesOffsetAtThatMoment) {
    struct ZoneCase {
        const char* zone;
        std::time_t utc;
        const char* expected;
    };
    const ZoneCase cases[] = {
        {"Europe/Berlin", 1797409801, "2026-12-16T09:30:01.250+01:00"},  // winter
        {"Europe/Berlin", 1782891001, "2026-07-01T09:30:01.250+02:00"},  // summer
        {"Asia/Kolkata", 1797409801, "2026-12-16T14:00:01.250+05:30"},
        {"America/St_Johns", 1797409801, "2026-12-16T05:00:01.250-03:30"},
    };
    const char* old = std::getenv("TZ");
    const std::string oldZone = old ? old : "";
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        const auto moment = std::chrono::system_clock::from_time_t(c.utc) + std::chrono::milliseconds(250);
        EXPECT_EQ(localIsoTimestamp(moment), c.expected) << c.zone;
    }
    if (old)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

struct RowCase {
    const char* name;
    ReadingState state;
    int raw;
    CsvRecord expected;
};

TEST(RecordingRowTest, EachStateGivesOneCompleteRowUnderAGermanLocale) {
    const std::string time = "2026-12-16T09:30:01.123+01:00";
    const RowCase cases[] = {
        {"zero", ReadingState::ok, 0, {time, "0", "0.000", "ok"}},
        {"one step", ReadingState::ok, 1, {time, "1", "0.004", "ok"}},
        {"middle", ReadingState::ok, 512, {time, "512", "1.802", "ok"}},
        {"full scale", ReadingState::ok, 1023, {time, "1023", "3.600", "ok"}},
        {"beyond ten bits", ReadingState::ok, 65535, {time, "65535", "230.622", "ok"}},
        {"failed read", ReadingState::readError, 0, {time, "", "", "read-error"}},
        {"no board", ReadingState::noBoard, 0, {time, "", "", "no-board"}},
    };
    const ScopedGermanLocale german;
    ASSERT_TRUE(german.switched()) << "the German locale is missing";
    for (const auto& c : cases) {
        const std::string row = recordingRow(time, c.state, c.raw, levelOfRaw(c.raw));
        const CsvText csv = parseCsv(row);
        EXPECT_TRUE(csv.wellFormed && csv.endsWithLineEnd) << c.name << ": " << row;
        ASSERT_EQ(csv.records.size(), 1u) << c.name << ": " << row;
        EXPECT_EQ(csv.records[0], c.expected) << c.name;
        EXPECT_EQ(csv.lineEnds[0], RECORDING_LINE_END) << c.name;
    }
}

}  // namespace
