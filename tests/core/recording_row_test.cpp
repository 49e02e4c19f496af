// Rows of a recording, read back through a CSV reader; no display needed.
#include "recording_row.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "csv_reader.h"
#include "german_locale.h"
#include "value_text.h"

namespace {

// Fills only the six fields given and leaves the rest zero, weekday and daylight saving flag
// included; nothing is normalised. std::tm counts years from 1900 and months from 0, so 2026 and
// 12 are stored as 126 and 11.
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

// The offset is signed minutes, positive east of UTC, and is handed over apart from the calendar
// time, so these cases do not depend on the machine's zone.
struct TimestampCase {
    const char* name;
    std::tm local;
    int milliseconds, offsetMinutes;
    const char* expected;
};

TEST(RecordingRowTest, TimestampsAreIsoWithMillisecondsAndTheOffset) {
    // The offset has one sign for hours and minutes together: -150 is -02:30, where dividing with
    // the sign kept would give -2 and -30. 5 milliseconds must be padded to .005, and a zero
    // offset is written as +00:00, not as Z.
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
    // The moment is in seconds since the epoch, so the same number can be expected as a different
    // local time in each zone.
    struct ZoneCase {
        const char* zone;
        std::time_t utc;
        const char* expected;
    };
    // 1797409801 is 08:30:01 UTC: one hour more in Berlin, five and a half more in Kolkata, three
    // and a half less in St. John's. The two Berlin rows differ in season, so an offset fixed per
    // zone would fail one of them.
    const ZoneCase cases[] = {
        {"Europe/Berlin", 1797409801, "2026-12-16T09:30:01.250+01:00"},  // winter
        {"Europe/Berlin", 1782891001, "2026-07-01T09:30:01.250+02:00"},  // summer
        {"Asia/Kolkata", 1797409801, "2026-12-16T14:00:01.250+05:30"},
        {"America/St_Johns", 1797409801, "2026-12-16T05:00:01.250-03:30"},
    };
    const char* old = std::getenv("TZ");
    // Copied before the loop because setenv may invalidate the pointer getenv returned; afterwards
    // the pointer serves only to tell whether TZ was set.
    const std::string oldZone = old ? old : "";
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        // A changed TZ is not certain to be noticed by the conversion to local time until tzset
        // has run.
        tzset();
        const auto moment = std::chrono::system_clock::from_time_t(c.utc) + std::chrono::milliseconds(250);
        // EXPECT rather than ASSERT, so that a failing zone still reaches the restoring of TZ
        // below.
        EXPECT_EQ(localIsoTimestamp(moment), c.expected) << c.zone;
    }
    // Unset and empty are different settings, an empty TZ meaning UTC, so a variable that was
    // absent is removed again rather than set to "".
    if (old)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

// The failed states pass a raw value of 0 yet expect empty fields, which sets them apart from a
// real reading of 0 with its "0" and "0.000".
struct RowCase {
    const char* name;
    ReadingState state;
    int raw;
    CsvRecord expected;
};

// A German locale writes a decimal comma, which would split 1.802 into two CSV fields. Comparing
// the parsed record shows both the point and the number of columns.
TEST(RecordingRowTest, EachStateGivesOneCompleteRowUnderAGermanLocale) {
    const std::string time = "2026-12-16T09:30:01.123+01:00";
    // Volts are raw x 3.6 / 1023 with three decimals: 512 gives 1.80176, written 1.802. A raw
    // value above 1023 is not clamped, so 65535 gives 230.622.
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
    // Without the locale the rows would be written with a point anyway and the test would prove
    // nothing, so it stops here.
    ASSERT_TRUE(german.switched()) << "the German locale is missing";
    for (const auto& c : cases) {
        const std::string row = recordingRow(time, c.state, c.raw, levelOfRaw(c.raw));
        const CsvText csv = parseCsv(row);
        EXPECT_TRUE(csv.wellFormed && csv.endsWithLineEnd) << c.name << ": " << row;
        // Stops the test here, since the lines below index the first record and its line end.
        ASSERT_EQ(csv.records.size(), 1u) << c.name << ": " << row;
        EXPECT_EQ(csv.records[0], c.expected) << c.name;
        EXPECT_EQ(csv.lineEnds[0], RECORDING_LINE_END) << c.name;
    }
}

// A level sensor: 0 cm at 0.5 V, 40 cm at 1.5 V, 120 cm at 3.1 V.
const std::vector<CalibrationPoint> LEVEL = {{0.5, 0}, {1.5, 40}, {3.1, 120}};

// Each header is checked twice: as exact text, which fixes when quotes are used, and parsed back,
// which shows that the quoting loses nothing of the name.
TEST(RecordingRowTest, TheHeaderNamesTheQuantitysColumnQuotedWhereCsvNeedsIt) {
    struct Case {
        const char* name;
        std::optional<Quantity> quantity;
        std::string header;
        CsvRecord fields;
    };
    // The unit follows the name in brackets, and without a unit the brackets go too. A comma, a
    // quote or a blank at either end puts the whole field in quotes, with inner quotes doubled; a
    // blank inside does not.
    const Case cases[] = {
        {"no quantity", std::nullopt, "time,raw,volts,state", {"time", "raw", "volts", "state"}},
        {"name and unit",
         Quantity{"Füllstand", "cm", 1, LEVEL},
         "time,raw,volts,state,Füllstand [cm]",
         {"time", "raw", "volts", "state", "Füllstand [cm]"}},
        {"a name alone",
         Quantity{"Zählwert", "", 0, LEVEL},
         "time,raw,volts,state,Zählwert",
         {"time", "raw", "volts", "state", "Zählwert"}},
        {"a comma and quotes",
         Quantity{"Pegel, \"roh\"", "", 0, LEVEL},
         "time,raw,volts,state,\"Pegel, \"\"roh\"\"\"",
         {"time", "raw", "volts", "state", "Pegel, \"roh\""}},
        {"a comma in the unit",
         Quantity{"Fluss", "m3,h", 0, LEVEL},
         "time,raw,volts,state,\"Fluss [m3,h]\"",
         {"time", "raw", "volts", "state", "Fluss [m3,h]"}},
        {"a blank at the start",
         Quantity{" Pegel", "", 0, LEVEL},
         "time,raw,volts,state,\" Pegel\"",
         {"time", "raw", "volts", "state", " Pegel"}},
        {"a blank at the end",
         Quantity{"Pegel ", "", 0, LEVEL},
         "time,raw,volts,state,\"Pegel \"",
         {"time", "raw", "volts", "state", "Pegel "}},
        {"a blank inside",
         Quantity{"Pegel roh", "", 0, LEVEL},
         "time,raw,volts,state,Pegel roh",
         {"time", "raw", "volts", "state", "Pegel roh"}},
    };
    for (const Case& c : cases) {
        const std::string header = recordingHeader(c.quantity);
        EXPECT_EQ(header, c.header) << c.name;
        const CsvText csv = parseCsv(header + "\n");
        EXPECT_TRUE(csv.wellFormed) << c.name;
        ASSERT_EQ(csv.records.size(), 1u) << c.name;
        EXPECT_EQ(csv.records[0], c.fields) << c.name;
        // Read back as the history reads a recording's first line, with either line end.
        for (const char* end : {"", "\r"}) {
            // Filled beforehand so that the case without a quantity shows the column being reset,
            // not merely left alone.
            std::optional<std::string> column = "left over";
            EXPECT_TRUE(isRecordingHeader(header + end, &column)) << c.name;
            // The column comes back unquoted and without the carriage return; only headers of five
            // fields have one.
            EXPECT_EQ(column, c.fields.size() == 5 ? std::optional<std::string>(c.fields[4]) : std::nullopt) << c.name;
        }
    }
}

// The first four names must match exactly, case included, and at most one well-formed, named
// column may follow.
TEST(RecordingRowTest, OnlyARecordingsHeaderIsTakenForOne) {
    const char* const lines[] = {
        "time,raw,volts,stat",
        "time,raw,volts,state,",         // a column without a name
        "time,raw,volts,state,a,b",      // two more columns
        "time,raw,volts,state,\"Pegel",  // a quote never closed
        "time,raw,volts,state,\"a\"b",   // text after the closing quote
        "time,raw,volts,state,Pe\"gel",  // a stray quote
        "time,raw,volts,state Pegel",   "Time,raw,volts,state", "",
    };
    for (const char* line : lines) EXPECT_FALSE(isRecordingHeader(line)) << line;
}

TEST(RecordingRowTest, WithAQuantityEachRowCarriesItsValueAfterTheStateEmptyUnlessOk) {
    // The time is left out of the expected values because it is written in the machine's own zone.
    struct Case {
        const char* name;
        ReadingState state;
        int raw;
        CsvRecord values;  // after the time
    };
    // 1.802 V lies in the second segment: 40 + 0.302 x 50 cm.
    const Case cases[] = {
        {"in the second segment", ReadingState::ok, 512, {"512", "1.802", "ok", "55.09"}},
        {"the first segment extended below 0.5 V", ReadingState::ok, 0, {"0", "0.000", "ok", "-20.00"}},
        {"the last segment extended above 3.1 V", ReadingState::ok, 1023, {"1023", "3.600", "ok", "145.00"}},
        {"a failed read", ReadingState::readError, 0, {"", "", "read-error", ""}},
        {"no board", ReadingState::noBoard, 0, {"", "", "no-board", ""}},
    };
    const ScopedGermanLocale german;
    ASSERT_TRUE(german.switched()) << "the German locale is missing";
    // With two decimals, 512 gives 55.09 only when reckoned from the unrounded 1.80176 V: 40 +
    // 0.30176 x 50 = 55.088. The rounded 1.802 V would give 55.10.
    const Quantity level{"Füllstand", "cm", 2, LEVEL};
    const auto moment = std::chrono::system_clock::from_time_t(1797409801) + std::chrono::milliseconds(123);
    for (const Case& c : cases) {
        // For the failed states raw is 0, which as a reading would be worth -20.00; the empty
        // field shows that the state decides.
        const Reading reading{moment, c.state, c.raw};
        const std::string row = recordingRow(reading, level);
        const CsvText csv = parseCsv(row);
        EXPECT_TRUE(csv.wellFormed && csv.endsWithLineEnd) << c.name << ": " << row;
        ASSERT_EQ(csv.records.size(), 1u) << c.name << ": " << row;
        // The iterator arithmetic below relies on all five fields being there.
        ASSERT_EQ(csv.records[0].size(), 5u) << c.name << ": " << row;
        EXPECT_EQ(CsvRecord(csv.records[0].begin() + 1, csv.records[0].end()), c.values) << c.name;
        EXPECT_EQ(csv.lineEnds[0], RECORDING_LINE_END) << c.name;
        // The same time and columns as without a quantity, which adds its own only.
        const std::string plain = recordingRow(reading);
        EXPECT_EQ(recordingRow(reading, std::nullopt), plain) << c.name;
        EXPECT_EQ(parseCsv(plain).records[0], CsvRecord(csv.records[0].begin(), csv.records[0].end() - 1)) << c.name;
        // The line end is taken off first. A row with a fifth field must still be recognised, also
        // when that field is empty and the row ends in a comma.
        EXPECT_TRUE(looksLikeRecordingRow(row.substr(0, row.find_first_of("\r\n")))) << c.name;
    }
}

}  // namespace
