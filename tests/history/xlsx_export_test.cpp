// The spreadsheet export, read back by a reader this project did not write
// (openpyxl): date-time cells in local time, numbers, texts; and failures
// that leave nothing behind.
#include "xlsx_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "history_test_support.h"
#include "temporary_folder.h"
#include "value_text.h"
#include "workbook_dump.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// The workbook's rows as openpyxl reads them: the worksheet's name first,
// then `columns` cells.
std::vector<Row> readBack(const std::string& path, size_t columns = 12) {
    std::vector<Row> rows;
    std::istringstream lines(dumpWorkbook(path));
    for (std::string line; std::getline(lines, line);) {
        Row row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) row.push_back(field);
        row.resize(1 + columns);  // a reader may leave out empty cells at a row's end
        rows.push_back(row);
    }
    return rows;
}

// The sequence of the live test: 512, 1023, unplugged, 0, a tick every 100 ms.
HistoryStore knownSequence(HistoryRetention retention = {}) {
    HistoryStore store(std::chrono::milliseconds(100), retention);
    for (int i = 0; i < 70; ++i) {
        const bool unplugged = i >= 40 && i < 50;
        const int raw = i < 20 ? 512 : i < 40 ? 1023 : 0;
        EXPECT_TRUE(store.append({at(i * 100), unplugged ? ReadingState::noBoard : ReadingState::ok, raw}));
    }
    return store;
}

// "2026-12-16 10:30:00.100": at(ms) in Berlin's winter time, as the tests run.
std::string localTime(long long ms) {
    char text[64];
    std::snprintf(text, sizeof text, "2026-12-16 10:30:%02lld.%03lld", ms / 1000, ms % 1000);
    return text;
}

double numberIn(const std::string& cell) {
    EXPECT_EQ(cell.substr(0, 2), "n:") << cell;
    return cell.size() > 2 ? std::stod(cell.substr(2)) : -1;
}

TEST(XlsxExportTest, TicksBecomeDateTimeCellsNumbersAndTexts) {
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/Verlauf.xlsx";
    struct Case {
        const char* name;
        long long from, to;  // -1: everything
        std::uint32_t rowsPerSheet;
        int firstTick, ticks;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {"everything", -1, -1, 1048576, 0, 70, {"Verlauf"}},
        {"a span", 1500, 4500, 1048576, 15, 30, {"Verlauf"}},
        {"30 rows a sheet", -1, -1, 30, 0, 70, {"Verlauf", "Verlauf 2", "Verlauf 3"}},
    };
    const HistoryStore store = knownSequence();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxExportOptions options;
        options.rowsPerSheet = c.rowsPerSheet;
        const std::string reason =
            c.from < 0 ? exportXlsx(store, path, options) : exportXlsx(store, path, at(c.from), at(c.to), options);
        ASSERT_EQ(reason, "");
        const std::vector<Row> rows = readBack(path);
        ASSERT_EQ(rows.size(), c.ticks + c.sheets.size());
        int tick = c.firstTick;
        std::vector<std::string> sheets;
        for (const Row& row : rows) {
            if (sheets.empty() || sheets.back() != row[0]) {
                sheets.push_back(row[0]);
                EXPECT_EQ(row, (Row{row[0], "s:Zeit", "s:Rohwert", "s:Spannung [V]", "s:Zustand", "s:Rohwert min",
                                    "s:Rohwert max", "s:Spannung min [V]", "s:Spannung max [V]", "s:Messwerte",
                                    "s:Fehlende Takte", "s:Dauer [s]", "s:UTC-Versatz"}));
                continue;
            }
            SCOPED_TRACE("tick " + std::to_string(tick));
            EXPECT_EQ(row[1], "d:" + localTime(tick * 100) + "@yyyy-mm-dd hh:mm:ss.000");
            const bool unplugged = tick >= 40 && tick < 50;
            const int raw = tick < 20 ? 512 : tick < 40 ? 1023 : 0;
            if (unplugged) {
                EXPECT_EQ(row[2], "");
                EXPECT_EQ(row[3], "");
                EXPECT_EQ(row[4], "s:kein Board");
            } else {
                EXPECT_EQ(numberIn(row[2]), raw);
                // The number the recording holds: 1.802, 3.6, 0.
                EXPECT_DOUBLE_EQ(numberIn(row[3]), std::round(raw / 1023.0 * 3.6 * 1000) / 1000);
                EXPECT_EQ(row[4], "s:ok");
            }
            for (size_t column = 5; column < 12; ++column) EXPECT_EQ(row[column], "") << column;
            EXPECT_EQ(row[12], "s:+01:00") << "Berlin's winter time";
            ++tick;
        }
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_EQ(tick, c.firstTick + c.ticks);
    }
}

// Ticks older than the full-resolution time come out as the mean of their
// second: the raw mean to a tenth, volts to the millivolt, the extremes in
// both, how many readings and missing ticks it stands for, and its length,
// its real one where it is partial.
TEST(XlsxExportTest, OlderSecondsBecomeRowsThatTellWhatTheyStandFor) {
    HistoryRetention retention;
    retention.fullResolution = std::chrono::milliseconds(1);  // only the newest chunk stays tick by tick
    HistoryStore store(std::chrono::milliseconds(100), retention);
    // From 0.6 s on: the first second holds 4 ticks, one of them a failed read.
    for (int i = 6; i < 8198; ++i) {
        const ReadingState state = i == 7 ? ReadingState::readError : ReadingState::ok;
        ASSERT_TRUE(store.append({at(i * 100), state, i % 10 * 100 + 1}));
    }
    ASSERT_GT(store.secondCount(), 0u);
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/seconds.xlsx";
    ASSERT_EQ(exportXlsx(store, path, at(0), at(3000)), "");
    const std::vector<Row> rows = readBack(path);
    ASSERT_EQ(rows.size(), 4u);
    struct Second {
        const char* state;
        double mean;
        int min, max;
        double readings, missing, length;
    };
    const Second seconds[] = {
        {"s:Mittel aus 0.4 s", (601 + 801 + 901) / 3.0, 601, 901, 3, 1, 0.4},
        {"s:Mittel aus 1 s", 451, 1, 901, 10, 0, 1},
        {"s:Mittel aus 1 s", 451, 1, 901, 10, 0, 1},
    };
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        const Row& row = rows[1 + second];
        const Second& expected = seconds[second];
        EXPECT_EQ(row[1], "d:" + localTime(second * 1000) + "@yyyy-mm-dd hh:mm:ss.000");
        EXPECT_DOUBLE_EQ(numberIn(row[2]), std::round(expected.mean * 10) / 10);
        EXPECT_DOUBLE_EQ(numberIn(row[3]), std::round(expected.mean / 1023.0 * 3.6 * 1000) / 1000);
        EXPECT_EQ(row[4], expected.state);
        EXPECT_EQ(numberIn(row[5]), expected.min);
        EXPECT_EQ(numberIn(row[6]), expected.max);
        EXPECT_DOUBLE_EQ(numberIn(row[7]), std::round(expected.min / 1023.0 * 3.6 * 1000) / 1000);
        EXPECT_DOUBLE_EQ(numberIn(row[8]), std::round(expected.max / 1023.0 * 3.6 * 1000) / 1000);
        EXPECT_EQ(numberIn(row[9]), expected.readings);
        EXPECT_EQ(numberIn(row[10]), expected.missing);
        EXPECT_DOUBLE_EQ(numberIn(row[11]), expected.length);
    }
}

// At the change from summer time 02:00 to 03:00 comes twice; the offset
// column tells the two hours apart.
TEST(XlsxExportTest, TheOffsetTellsARepeatedHourApart) {
    HistoryStore store;
    // 2026-10-25 00:59:59.900 and 01:00:00.000 UTC: 02:59:59.900 summer time, then 02:00 winter time.
    const auto change = std::chrono::system_clock::from_time_t(1792890000);
    ASSERT_TRUE(store.append({change - std::chrono::milliseconds(100), ReadingState::ok, 100}));
    ASSERT_TRUE(store.append({change, ReadingState::ok, 200}));
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/change.xlsx";
    ASSERT_EQ(exportXlsx(store, path), "");
    const std::vector<Row> rows = readBack(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "d:2026-10-25 02:59:59.900@yyyy-mm-dd hh:mm:ss.000");
    EXPECT_EQ(rows[1][12], "s:+02:00");
    EXPECT_EQ(rows[2][1], "d:2026-10-25 02:00:00.000@yyyy-mm-dd hh:mm:ss.000");
    EXPECT_EQ(rows[2][12], "s:+01:00");
}

// A quantity adds its column after all others, as numbers: a tick's value
// rounded as its recording holds it, an older second's the value of its mean.
TEST(XlsxExportTest, AQuantityAddsItsColumnAsNumbers) {
    HistoryRetention retention;
    retention.fullResolution = std::chrono::milliseconds(1);  // only the newest chunk stays tick by tick
    HistoryStore store(std::chrono::milliseconds(100), retention);
    // A second of 0 and 1023 alternating, then 512, which stays tick by tick
    // at the end, with a read error and 1023 last.
    for (int i = 0; i < 8192; ++i)
        ASSERT_TRUE(store.append({at(i * 100), ReadingState::ok, i < 10 && i % 2 ? 1023 : i < 10 ? 0 : 512}));
    // The first chunk of ticks has been reduced to seconds; these stay.
    ASSERT_TRUE(store.append({at(819200), ReadingState::ok, 512}));
    ASSERT_TRUE(store.append({at(819300), ReadingState::readError, 0}));
    ASSERT_TRUE(store.append({at(819400), ReadingState::ok, 1023}));
    ASSERT_GT(store.secondCount(), 2u);
    // Falling as the volts rise: 145 at none, -20 at full scale.
    const Quantity level{"Pegel, \"roh\"", "cm", 2, {{0, 145}, {3.6, -20}}};
    TemporaryFolder folder("history-xlsx");
    const std::string seconds = folder.path() + "/seconds.xlsx", ticks = folder.path() + "/ticks.xlsx";
    XlsxExportOptions options;
    options.quantity = level;
    ASSERT_EQ(exportXlsx(store, seconds, at(0), at(2000), options), "");
    ASSERT_EQ(exportXlsx(store, ticks, at(819200), at(819500), options), "");
    const std::vector<Row> older = readBack(seconds, 13), newest = readBack(ticks, 13);
    ASSERT_EQ(older.size(), 3u);
    ASSERT_EQ(newest.size(), 4u);
    EXPECT_EQ(older[0][13], "s:Pegel, \"roh\" [cm]");
    EXPECT_EQ(older[1][4], "s:Mittel aus 1 s");
    EXPECT_DOUBLE_EQ(numberIn(older[1][13]), quantityOfRaw(level, 511.5));
    EXPECT_DOUBLE_EQ(numberIn(older[2][13]), quantityOfRaw(level, 512));
    // 512 is 1.80176 V: 145 - 165 * 0.50049 = 62.419..., as the recording writes it.
    EXPECT_EQ(newest[1][4], "s:ok");
    EXPECT_DOUBLE_EQ(numberIn(newest[1][13]), 62.42);
    EXPECT_EQ(newest[2][4], "s:Lesefehler");
    EXPECT_EQ(newest[2][13], "");
    EXPECT_DOUBLE_EQ(numberIn(newest[3][13]), -20);
    // Without a quantity the workbook has no such column.
    ASSERT_EQ(exportXlsx(store, ticks, at(819200), at(819500)), "");
    for (const Row& row : readBack(ticks, 13)) EXPECT_EQ(row[13], "");
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::u8path(folder)))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(XlsxExportTest, ProgressRisesToTheEndAndCancellingLeavesNothing) {
    HistoryStore store;
    for (int i = 0; i < 30000; ++i) ASSERT_TRUE(store.append({at(i * 100), ReadingState::ok, i % 1024}));
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/Verlauf.xlsx";

    XlsxExportOptions watched;
    std::vector<double> fractions;
    watched.progress = [&](double fraction) { fractions.push_back(fraction); };
    ASSERT_EQ(exportXlsx(store, path, watched), "");
    ASSERT_GT(fractions.size(), 5u);
    // The rows' fractions, the closing with none to tell, and the end.
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_EQ(fractions[fractions.size() - 2], XLSX_CLOSING);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end() - 2));
    EXPECT_GE(fractions.front(), 0.0);
    fs::remove(path);

    std::atomic<bool> cancel{false};
    XlsxExportOptions cancelled;
    cancelled.cancel = &cancel;
    cancelled.progress = [&](double fraction) {
        EXPECT_FALSE(cancel.load()) << "rows were still written after the cancel";
        if (fraction > 0.2) cancel = true;
    };
    EXPECT_NE(exportXlsx(store, path, cancelled), "");
    EXPECT_TRUE(cancel.load());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A cancel that comes once every row is written, while the workbook is
// closed, still leaves the earlier file at the name as it was.
TEST(XlsxExportTest, ACancelWhileTheWorkbookIsClosedLeavesTheEarlierFile) {
    HistoryStore store;
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(store.append({at(i * 100), ReadingState::ok, i % 1024}));
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/keep.xlsx";
    std::ofstream(fs::u8path(path)) << "the earlier export";
    std::atomic<bool> cancel{false};
    XlsxExportOptions late;
    late.cancel = &cancel;
    late.progress = [&](double fraction) {
        if (fraction == XLSX_CLOSING) cancel = true;
    };
    EXPECT_EQ(exportXlsx(store, path, late), XLSX_EXPORT_CANCELLED);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"keep.xlsx"});
    std::ifstream earlier(fs::u8path(path));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "the earlier export");
}

// A name beyond ASCII, as a user's folders have them, replacing the earlier
// workbook of that name.
TEST(XlsxExportTest, ANameBeyondAsciiIsWrittenAndReplaced) {
    TemporaryFolder folder("history-xlsx");
    const std::string name = "Verlauf M\u00e4rz \u2013 \u03a9.xlsx";
    const std::string path = folder.path() + "/" + name;
    std::ofstream(fs::u8path(path)) << "the earlier export";
    ASSERT_EQ(exportXlsx(knownSequence(), path), "");
    EXPECT_EQ(readBack(path).size(), 71u);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{name});
}

TEST(XlsxExportTest, AnUnwritablePathIsAReasonAndLeavesNothing) {
    TemporaryFolder folder("history-xlsx");
    fs::create_directory(folder.path() + "/a folder");
    std::ofstream(folder.path() + "/a file") << "text";
    const std::string cases[] = {"", folder.path() + "/no such folder/x.xlsx", folder.path() + "/a folder",
                                 folder.path() + "/a file/x.xlsx"};
    const HistoryStore store = knownSequence();
    for (const std::string& path : cases) {
        EXPECT_NE(exportXlsx(store, path), "") << path;
        EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a file", "a folder"})) << path;
        EXPECT_TRUE(fs::is_empty(folder.path() + "/a folder")) << path;
    }
}

}  // namespace
