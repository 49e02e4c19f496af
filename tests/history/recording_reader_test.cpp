// Recordings read into the history: small fixture files of every kind a user
// may open, then a large file for progress and cancelling.
#include "recording_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "history_test_support.h"
#include "recording_row.h"
#include "temporary_folder.h"
#include "value_text.h"

namespace {

using Status = RecordingReadResult::Status;

std::string fixture(const char* name) {
    return std::string(HISTORY_FIXTURES) + "/" + name;
}

struct FileCase {
    const char* file;
    Status status;
    long long rows, skipped;
    // The statistics of everything read.
    long long readings, missing;
    int min, max;
    double mean;
    long long first, last;  // ms from at(0)
    std::optional<std::string> quantityColumn = std::nullopt;
};

TEST(RecordingReaderTest, FixtureFilesGiveTheirStatisticsSkippedRowsAndGaps) {
    const double mixedMean = (512 + 1023 + 0 + 100) / 4.0;
    // Times in the fixtures are 10:30 at +01:00, which is at(0).
    const FileCase cases[] = {
        // A failed read and an unplugged tick, then sampling stopped for 1 s (9 ticks missed).
        {"mixed_states.csv", Status::read, 6, 0, 4, 11, 0, 1023, mixedMean, 0, 1400},
        {"crlf.csv", Status::read, 6, 0, 4, 11, 0, 1023, mixedMean, 0, 1400},
        {"no_final_line_end.csv", Status::read, 6, 0, 4, 11, 0, 1023, mixedMean, 0, 1400},
        {"cut_last_line.csv", Status::read, 3, 1, 2, 1, 512, 1023, (512 + 1023) / 2.0, 0, 200},
        // Skipped rows leave gaps: 4 missed ticks before 0.5 s, 3 before 0.9 s.
        {"bad_numbers.csv", Status::read, 3, 7, 3, 7, 512, 1023, (512 + 512 + 1023) / 3.0, 0, 900},
        {"unknown_state.csv", Status::read, 2, 2, 2, 2, 512, 512, 512, 0, 300},
        // The row going back is skipped; the pause it leaves before 0.2 s is one missed tick.
        {"backwards.csv", Status::read, 3, 1, 3, 1, 100, 400, (100 + 200 + 400) / 3.0, 0, 300},
        {"over_midnight.csv", Status::read, 4, 0, 4, 0, 100, 400, 250, 48599800, 48600100},
        {"over_clock_change.csv", Status::read, 2, 0, 2, 0, 100, 200, 150, -4523400100, -4523400000},
        {"header_only.csv", Status::read, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // Recorded with a quantity: the same rows with its value after the state.
        {"quantity.csv", Status::read, 6, 0, 4, 11, 0, 1023, mixedMean, 0, 1400, "Füllstand [cm]"},
        // A row without the value, and a value on a row without a reading, are skipped.
        {"quantity_quoted.csv", Status::read, 2, 2, 2, 2, 512, 512, 512, 0, 300, "Pegel, \"roh\""},
        {"foreign.csv", Status::notARecording, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"empty.csv", Status::notARecording, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"no_such_file.csv", Status::unreadable, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {".", Status::unreadable, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // the fixtures' folder
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        HistoryStore store;
        const RecordingReadResult result = readRecording(fixture(c.file), store);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.status == Status::read, result.reason.empty()) << result.reason;
        EXPECT_EQ(result.rows, c.rows);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.quantityColumn, c.quantityColumn);
        // What the command line checks before any window: the first line alone.
        const RecordingReadResult header = checkRecordingHeader(fixture(c.file));
        EXPECT_EQ(header.status, c.status);
        EXPECT_EQ(header.quantityColumn, c.quantityColumn);
        if (c.rows == 0) {
            EXPECT_TRUE(store.empty());
            continue;
        }
        EXPECT_EQ(store.firstTime(), at(c.first));
        EXPECT_EQ(store.lastTime(), at(c.last));
        const HistoryStatistics stats = store.statistics(at(c.first), at(c.last + 1));
        EXPECT_EQ(stats.readings, c.readings);
        EXPECT_EQ(stats.missing, c.missing);
        EXPECT_EQ(stats.min, c.min);
        EXPECT_EQ(stats.max, c.max);
        EXPECT_DOUBLE_EQ(stats.mean, c.mean);
    }
    HistoryStore untouched;
    EXPECT_NE(readRecording(fixture("foreign.csv"), untouched).reason.find(RECORDING_HEADER), std::string::npos);
}

// The header check reads no further than the first line's end, and a
// longer line is no header.
// A recording made with a quantity opens in it: its name and unit from the
// header, and every value shown as the row wrote it, for want of the
// calibration, which the file does not hold.
TEST(RecordingReaderTest, AQuantitysRowsStandInForItsCalibration) {
    struct Case {
        const char* file;
        const char* name;
        const char* unit;
        int decimals;
        std::vector<std::pair<int, double>> values;  // raw, value shown
        long long disagreeing;
    };
    const Case cases[] = {
        {"quantity.csv", "Füllstand", "cm", 2, {{512, 55.09}, {1023, 145}, {0, -20}, {100, -5.92}}, 0},
        // No unit; 512 was recorded as 1.5 first and 1.7 after a new
        // calibration: the first stays, and the row is counted.
        {"quantity_recalibrated.csv", "Druck", "", 3, {{512, 1.5}, {1000, 3.125}, {100, 0.2}}, 1},
        {"quantity_quoted.csv", "Pegel, \"roh\"", "", 2, {{512, 55.09}, {0, 55.09}, {1023, 55.09}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HistoryStore store;
        const RecordingReadResult result = readRecording(fixture(c.file), store);
        ASSERT_EQ(result.status, Status::read);
        ASSERT_TRUE(result.quantity);
        EXPECT_EQ(result.quantity->name, c.name);
        EXPECT_EQ(result.quantity->unit, c.unit);
        EXPECT_EQ(result.quantity->decimals, c.decimals);
        EXPECT_EQ(result.disagreeing, c.disagreeing);
        for (const auto& [raw, value] : c.values) EXPECT_DOUBLE_EQ(quantityOfRaw(*result.quantity, raw), value) << raw;
    }
    HistoryStore store;
    EXPECT_FALSE(readRecording(fixture("mixed_states.csv"), store).quantity) << "recorded without a quantity";
}

TEST(RecordingReaderTest, TheHeaderCheckTakesTheWholeFirstLineOnly) {
    TemporaryFolder folder("recording-header");
    const struct {
        std::string text;
        Status status;
        std::optional<std::string> quantityColumn;
    } cases[] = {
        {"time,raw,volts,state", Status::read, std::nullopt},  // no line end yet
        {"time,raw,volts,state\r\nnot a row", Status::read, std::nullopt},
        {"time,raw,volts,state,Pegel\n", Status::read, "Pegel"},
        {"time,raw,volts,state,\"Pegel, \"\"roh\"\" [cm]\"\r\n", Status::read, "Pegel, \"roh\" [cm]"},
        // The longest name and unit, every character of four bytes and the name's quoted.
        {"time,raw,volts,state,\"" + std::string(32 * 4, 'x') + " [" + std::string(16 * 4, 'y') + "]\"\n", Status::read,
         std::string(32 * 4, 'x') + " [" + std::string(16 * 4, 'y') + "]"},
        {"time,raw,volts,state,more,columns\n", Status::notARecording, std::nullopt},
        {"time,raw,volts,state,\n", Status::notARecording, std::nullopt},
        {"time,raw,volts,stat\n", Status::notARecording, std::nullopt},
        {"time,raw,volts,state" + std::string(100, ' ') + "\n", Status::notARecording, std::nullopt},
        {"time,raw,volts,state," + std::string(2000, 'x') + "\n", Status::notARecording, std::nullopt},
        {"\ntime,raw,volts,state\n", Status::notARecording, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const std::string path = folder.path() + "/first-line.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const RecordingReadResult result = checkRecordingHeader(path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.quantityColumn, c.quantityColumn);
        // Reading the whole file agrees with the check of its first line.
        HistoryStore store;
        EXPECT_EQ(readRecording(path, store).status, c.status);
    }
}

// The stop in the mixed file is a gap in the plot; the failed and unplugged
// ticks too, and no column there has data.
TEST(RecordingReaderTest, TheGapsOfARecordingAreMissingColumns) {
    HistoryStore store;
    ASSERT_EQ(readRecording(fixture("mixed_states.csv"), store).status, Status::read);
    std::vector<HistoryColumn> columns(15);  // 100 ms each
    store.columns(at(0), at(1500), columns);
    for (size_t k = 0; k < columns.size(); ++k) {
        const bool reading = k == 0 || k == 1 || k == 4 || k == 14;
        EXPECT_EQ(columns[k].hasData, reading) << k;
        EXPECT_EQ(columns[k].missing, !reading) << k;
    }
}

TEST(RecordingReaderTest, RowsAreReadExactlyOrRefused) {
    struct Case {
        const char* row;
        bool ok;
        long long ms = 0;  // from at(0)
        ReadingState state = ReadingState::ok;
        int raw = 0;
        bool withQuantity = false;
    };
    const bool Q = true;  // a recording with a quantity's column
    const Case cases[] = {
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok", true, 123, ReadingState::ok, 512},
        {"2026-12-16T15:00:00.000+05:30,0,0.000,ok", true, 0, ReadingState::ok, 0},
        {"2026-12-16T06:00:00.001-03:30,1023,3.600,ok", true, 1, ReadingState::ok, 1023},
        {"2026-12-16T10:30:00.000+01:00,,,read-error", true, 0, ReadingState::readError, 0},
        {"2026-12-16T10:30:00.000+01:00,,,no-board", true, 0, ReadingState::noBoard, 0},
        {"2026-12-16T10:30:00.000+01:00,512,1.802,no-board", false},  // values on a row without a reading
        {"2026-12-16T10:30:00.000+01:00,512,1.802,ok,", false},
        {"2026-12-16T10:30:00+01:00,512,1.802,ok", false},  // no milliseconds
        {"2026-12-16 10:30:00.000+01:00,512,1.802,ok", false},
        {"2026-12-16T24:30:00.000+01:00,512,1.802,ok", false},
        {"2026-13-16T10:30:00.000+01:00,512,1.802,ok", false},
        {"0075-12-16T10:30:00.000+01:00,512,1.802,ok", false},  // before the clock can count
        {"9999-12-16T10:30:00.000+01:00,512,1.802,ok", false},
        {"2026-12-16T10:30:00.000+01:00,+512,1.802,ok", false},
        {"2026-12-16T10:30:00.000+01:00,512,1.802x,ok", false},
        {"2026-12-16T10:30:00.000+01:00,512, 1.802,ok", false},
        {"", false},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,55.09", true, 123, ReadingState::ok, 512, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,-1e3", true, 123, ReadingState::ok, 512, Q},
        {"2026-12-16T10:30:00.000+01:00,,,read-error,", true, 0, ReadingState::readError, 0, Q},
        {"2026-12-16T10:30:00.000+01:00,,,no-board,", true, 0, ReadingState::noBoard, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,55,09", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,viel", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.802,ok,nan", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.000+01:00,,,read-error,12.00", false, 0, ReadingState::ok, 0, Q},
        {"2026-12-16T10:30:00.123+01:00,512,1.801,ok,55.09", false, 0, ReadingState::ok, 0, Q},
    };
    for (const Case& c : cases) {
        Reading reading;
        EXPECT_EQ(parseRecordingRow(c.row, reading, c.withQuantity), c.ok) << c.row;
        if (!c.ok) continue;
        EXPECT_EQ(reading.time, at(c.ms)) << c.row;
        EXPECT_EQ(reading.state, c.state) << c.row;
        EXPECT_EQ(reading.raw, c.raw) << c.row;
    }
}

// A file of `rows` rows a tick apart, as the window writes it.
std::string writeRecording(const std::string& path, int rows, const std::string& lineEnd = "\n") {
    std::ofstream file(path, std::ios::binary);
    file << RECORDING_HEADER << lineEnd;
    for (int i = 0; i < rows; ++i) {
        const int raw = i % 1024;
        std::string row = recordingRow(localIsoTimestamp(at(i * 100LL)), ReadingState::ok, raw, levelOfRaw(raw));
        row.resize(row.size() - std::string(RECORDING_LINE_END).size());
        file << row << lineEnd;
    }
    return path;
}

TEST(RecordingReaderTest, ProgressRisesToTheEndAndALineLongerThanAnyRowIsSkipped) {
    TemporaryFolder folder("history-reader");
    const std::string path = writeRecording(folder.path() + "/long.csv", 20000);
    {
        std::ofstream append(path, std::ios::app | std::ios::binary);
        append << std::string(300000, 'x') << "\n" << std::string(100, ',');
    }
    HistoryStore store;
    std::vector<double> fractions;
    const RecordingReadResult result = readRecording(path, store, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(result.status, Status::read);
    EXPECT_EQ(result.rows, 20000);
    EXPECT_EQ(result.skipped, 2);
    ASSERT_GT(fractions.size(), 10u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_EQ(store.statistics(at(0), at(2000000)).readings, 20000);
}

// Cancelling takes effect at the next block: a few milliseconds of reading.
TEST(RecordingReaderTest, CancellingStopsTheReadingSoonAfter) {
    TemporaryFolder folder("history-reader");
    const std::string path = writeRecording(folder.path() + "/cancel.csv", 100000, "\r\n");
    HistoryStore store;
    std::atomic<bool> cancel{false};
    long long rowsAtCancel = -1;
    const RecordingReadResult result = readRecording(
        path, store,
        [&](double fraction) {
            if (fraction > 0.3 && rowsAtCancel < 0) {
                rowsAtCancel = static_cast<long long>(store.tickCount());
                cancel = true;
            }
        },
        &cancel);
    EXPECT_EQ(result.status, Status::cancelled);
    ASSERT_GT(rowsAtCancel, 0);
    EXPECT_EQ(result.rows, rowsAtCancel);
    EXPECT_LT(result.rows, 100000 / 2);
}

}  // namespace
