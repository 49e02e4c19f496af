// pegelblick-logger as a whole program, a child of the test without any
// display, against the simulated board driven through SIM_BOARD_FILE: rows
// to standard output and into files, its lines on standard error, its ends
// by signal and by failure, reopening, and a day change under a shifted clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board_file.h"
#include "child_program.h"
#include "csv_reader.h"
#include "notify_socket.h"
#include "poll_until.h"
#include "refused_switches.h"
#include "temporary_folder.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;

const CsvRecord HEADER{"time", "raw", "volts", "state"};
const std::string FOUND = "Olimexino-Board gefunden !";
const std::string NOT_FOUND = "Olimexino-Board nicht gefunden !";

// Milliseconds since midnight of a row's time, "2026-12-16T09:30:01.123+01:00".
long long millisecondsOfDay(const std::string& time) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(time.c_str(), "%*4d-%*2d-%*2dT%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return -1;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// The rows of a recording as text: checks that it is whole (the header first,
// every line complete, as many fields each as the header has) and gives the
// rows after the header.
std::vector<CsvRecord> rowsOf(const std::string& text, const std::string& what, const CsvRecord& header = HEADER) {
    const CsvText csv = parseCsv(text);
    EXPECT_TRUE(csv.wellFormed) << what;
    EXPECT_TRUE(csv.endsWithLineEnd) << what << ": the last line is cut off";
    for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\n") << what;
    if (csv.records.empty()) {
        ADD_FAILURE() << what << ": no header";
        return {};
    }
    EXPECT_EQ(csv.records[0], header) << what;
    for (size_t i = 1; i < csv.records.size(); ++i)
        EXPECT_EQ(csv.records[i].size(), header.size()) << what << " row " << i;
    return {csv.records.begin() + 1, csv.records.end()};
}

size_t rowCount(const std::string& text) {
    const size_t records = parseCsv(text).records.size();
    return records > 0 ? records - 1 : 0;
}

class LoggerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty()) << "no temporary folder";
        folder = temporary.path();
        path = folder + "/messung.csv";
    }

    void plug(const std::string& state) { board.plug(state); }

    // The logger with these arguments, without any display.
    ChildLaunch logger(const std::vector<std::string>& arguments) const {
        return board.launch(PEGELBLICK_LOGGER, arguments);
    }

    // The logger under a real clock shifted to `moment`, in a time zone an
    // hour east of Greenwich.
    ChildLaunch loggerAt(const std::string& moment, const std::vector<std::string>& arguments) const {
        ChildLaunch launch = logger(arguments);
        // libfaketime's own program would stand between the test and the logger
        // and take its signals: the library is preloaded into the logger itself.
        launch.environment.insert(launch.environment.end(),
                                  {"LD_PRELOAD=" LIBFAKETIME, "FAKETIME=@" + moment, "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                   "TZ=CET-1CEST,M3.5.0,M10.5.0/3",
                                   // The sanitizers' runtime need not come before the clock's library here.
                                   "ASAN_OPTIONS=verify_asan_link_order=0"});
        return launch;
    }

    // The rows before and after a midnight: each on its own date, and the
    // ticks going on across it, nothing lost, nothing twice.
    static void expectContinuousAcrossMidnight(const std::vector<CsvRecord>& before,
                                               const std::vector<CsvRecord>& after, const std::string& what) {
        ASSERT_GE(before.size(), 5u) << what << ": two seconds before midnight";
        ASSERT_FALSE(after.empty()) << what;
        const std::string day = before.front()[0].substr(0, 11), next = after.front()[0].substr(0, 11);
        EXPECT_NE(day, next) << what;
        for (const CsvRecord& row : before) EXPECT_EQ(row[0].substr(0, 11), day) << what << ": " << row[0];
        for (const CsvRecord& row : after) EXPECT_EQ(row[0].substr(0, 11), next) << what << ": " << row[0];
        EXPECT_EQ(before.back()[0].substr(23), "+01:00") << what;
        const long long lastBefore = millisecondsOfDay(before.back()[0]);
        const long long firstAfter = millisecondsOfDay(after.front()[0]) + 24 * 3600 * 1000LL;
        EXPECT_GT(firstAfter, lastBefore) << what;
        EXPECT_LT(firstAfter - lastBefore, 200) << what << ": " << before.back()[0] << " then " << after.front()[0];
    }

    TemporaryFolder temporary{"logger-program-test"};
    BoardFile board{temporary.path() + "/board"};
    std::string folder, path;
};

// The board read, failing, pulled and back: one row per tick with its state,
// about 100 ms apart, and a line on standard error at every change.
TEST_F(LoggerProgramTest, EveryTickGivesOneRowWithItsStateAndEveryChangeOfTheBoardOneLine) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool toFile;
    };
    const Case cases[] = {
        {"standard output through a pipe", {}, false},
        {"a file named apart", {"--record", "messung.csv"}, true},
        {"a file named with =", {"--record=messung.csv"}, true},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        plug("1 512");
        ChildLaunch launch = logger(c.arguments);
        launch.workingDirectory = folder;
        ChildProgram program(launch);
        auto rows = [&] { return c.toFile ? fileContents(path) : program.output(); };
        auto reached = [&](const std::string& text) {
            return pollUntil([&] { return rows().find(text) != std::string::npos; }, 10000);
        };
        ASSERT_TRUE(pollUntil([&] { return rowCount(rows()) >= 3; }, 10000)) << c.name << program.errors();
        plug("1 -110");
        ASSERT_TRUE(reached(",,,read-error\n")) << c.name << rows();
        plug("0");
        ASSERT_TRUE(reached(",,,no-board\n")) << c.name << rows();
        plug("1 1023");
        ASSERT_TRUE(reached(",1023,3.600,ok\n")) << c.name << rows();
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << c.name << program.errors();

        if (c.toFile) {
            EXPECT_EQ(program.output(), "") << c.name << ": rows go into the file only";
        }
        const std::vector<CsvRecord> written = rowsOf(rows(), c.name);
        std::vector<std::string> states;
        for (const CsvRecord& row : written) {
            const CsvRecord values(row.begin() + 1, row.end());
            EXPECT_TRUE(values == CsvRecord({"512", "1.802", "ok"}) || values == CsvRecord({"", "", "read-error"}) ||
                        values == CsvRecord({"", "", "no-board"}) || values == CsvRecord({"1023", "3.600", "ok"}))
                << c.name << ": " << row[0] << "," << row[1] << "," << row[2] << "," << row[3];
            if (states.empty() || states.back() != values[2]) states.push_back(values[2]);
        }
        EXPECT_EQ(states, (std::vector<std::string>{"ok", "read-error", "no-board", "ok"})) << c.name;

        std::vector<long long> gaps;
        for (size_t i = 1; i < written.size(); ++i)
            gaps.push_back(millisecondsOfDay(written[i][0]) - millisecondsOfDay(written[i - 1][0]));
        ASSERT_GE(gaps.size(), 5u) << c.name;
        std::sort(gaps.begin(), gaps.end());
        // A slow tick (a busy machine) brings the next row a little closer.
        EXPECT_GE(gaps.front(), 50) << c.name << ": ticks far closer than the sampling period";
        EXPECT_GE(gaps[gaps.size() / 2], 95) << c.name << ": the median tick is less than 100 ms apart";
        EXPECT_LE(gaps[gaps.size() / 2], 150) << c.name << ": the median tick is far more than 100 ms apart";

        // Standard error: the board's comings and goings, once per change, and
        // the failed reads' two report lines.
        std::vector<std::string> presence;
        for (const std::string& line : linesOf(program.errors())) {
            if (line.rfind("> tbStatus: ", 0) == 0) {
                EXPECT_EQ(line, "> tbStatus: -110") << c.name;
                continue;
            }
            if (line == "> Connection error!") continue;
            presence.push_back(line);
        }
        EXPECT_EQ(presence, (std::vector<std::string>{FOUND, NOT_FOUND, FOUND})) << c.name << program.errors();
        EXPECT_NE(program.errors().find("> tbStatus: -110\n> Connection error!\n"), std::string::npos) << c.name;
    }
}

TEST_F(LoggerProgramTest, SigtermAndSigintEndTheRunWithStatusZeroAndEveryLineComplete) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        for (const bool toFile : {false, true}) {
            const std::string name = std::string(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT") +
                                     (toFile ? " into a file" : " to standard output");
            std::remove(path.c_str());
            ChildProgram program(
                logger(toFile ? std::vector<std::string>{"--record", path} : std::vector<std::string>{}));
            auto rows = [&] { return toFile ? fileContents(path) : program.output(); };
            ASSERT_TRUE(pollUntil([&] { return rowCount(rows()) >= 4; }, 10000)) << name << program.errors();
            program.signal(signalNumber);
            EXPECT_EQ(program.waitWithin(2s), 0) << name << ": " << program.errors();
            const std::vector<CsvRecord> written = rowsOf(rows(), name);
            EXPECT_GE(written.size(), 4u) << name;
            for (const CsvRecord& row : written)
                EXPECT_EQ(CsvRecord(row.begin() + 1, row.end()), CsvRecord({"512", "1.802", "ok"})) << name;
        }
    }
}

TEST_F(LoggerProgramTest, SighupAfterTheFileWasMovedAwayStartsANewFileWithItsHeader) {
    ChildProgram program(logger({"--record=" + path}));
    ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 3; }, 10000)) << program.errors();
    const std::string moved = folder + "/messung.csv.1";
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    plug("1 1023");
    program.signal(SIGHUP);
    ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 3; }, 10000)) << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();

    const std::vector<CsvRecord> old = rowsOf(fileContents(moved), "the moved file");
    const std::vector<CsvRecord> fresh = rowsOf(fileContents(path), "the new file");
    ASSERT_GE(old.size(), 3u);
    ASSERT_GE(fresh.size(), 3u);
    EXPECT_LT(old.back()[0], fresh.front()[0]) << "the new file goes on where the old one ended";
    EXPECT_EQ(CsvRecord(fresh.back().begin() + 1, fresh.back().end()), CsvRecord({"1023", "3.600", "ok"}));
    EXPECT_EQ(program.errors(), FOUND + "\n");
}

// Debian's logrotate, as a lab would set it up for a single file: moving the
// file away and signalling the logger, or copying it and truncating it under
// the logger. Either way every file is whole with its header.
TEST_F(LoggerProgramTest, RotationByLogrotateLeavesEveryFileWholeWithItsHeader) {
    for (const bool copytruncate : {false, true}) {
        const std::string name = copytruncate ? "copytruncate" : "create";
        std::remove(path.c_str());
        std::remove((path + ".1").c_str());
        std::remove((folder + "/state").c_str());
        ChildProgram program(logger({"--record", path}));
        ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 5; }, 10000)) << name << program.errors();
        const std::string configuration = folder + "/logrotate.conf";
        std::ofstream(configuration) << path << " {\n    rotate 3\n"
                                     << (copytruncate ? "    copytruncate\n"
                                                      : "    create\n    postrotate\n        kill -HUP " +
                                                            std::to_string(program.pid()) + "\n    endscript\n")
                                     << "}\n";
        ChildProgram logrotate(ChildLaunch{{"logrotate", "-f", "-s", folder + "/state", configuration}, {}, 0, {}});
        ASSERT_EQ(logrotate.waitWithin(20s), 0) << name << logrotate.errors();
        const std::vector<CsvRecord> old = rowsOf(fileContents(path + ".1"), name + ": the rotated file");
        ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 5; }, 10000)) << name << program.errors();
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << name << program.errors();

        const std::vector<CsvRecord> fresh = rowsOf(fileContents(path), name + ": the file written on");
        ASSERT_GE(old.size(), 5u) << name;
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_LT(old.back()[0], fresh.front()[0]) << name;
        if (copytruncate) {
            // Rows that come between the copy and the truncation are lost: a
            // flaw of copytruncate itself, which the man page tells.
            EXPECT_EQ(program.errors(), FOUND + "\npegelblick: " + path +
                                            ": was cut short to 0 bytes under the recording, which goes on with its "
                                            "header\n");
        } else {
            EXPECT_EQ(program.errors(), FOUND + "\n");
            EXPECT_LT(millisecondsOfDay(fresh.front()[0]) - millisecondsOfDay(old.back()[0]), 250)
                << name << ": nothing lost across the rotation";
        }
    }
}

// Fifty rotations in a row, each a move and a SIGHUP: every row of the run is
// in one of the files, in order, and no reopen held the ticks up. (The
// longest gap is measured in the benchmarks; a bound here only catches a
// reopen that waits on the disk.)
TEST_F(LoggerProgramTest, FiftyReopensLoseNoRowAndHoldNoTickUp) {
    ChildProgram program(logger({"--record", path}));
    ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 3; }, 10000)) << program.errors();
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(path + "." + std::to_string(i));
        ASSERT_EQ(std::rename(path.c_str(), files.back().c_str()), 0);
        program.signal(SIGHUP);
        ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 1; }, 5000)) << i << program.errors();
    }
    files.push_back(path);
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();
    EXPECT_EQ(program.errors(), FOUND + "\n");

    std::vector<CsvRecord> all;
    for (const std::string& file : files) {
        const std::vector<CsvRecord> rows = rowsOf(fileContents(file), file);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    long long longest = 0;
    for (size_t i = 1; i < all.size(); ++i) {
        const long long gap = millisecondsOfDay(all[i][0]) - millisecondsOfDay(all[i - 1][0]);
        EXPECT_GT(gap, 0) << all[i - 1][0] << " then " << all[i][0];
        longest = std::max(longest, gap);
    }
    EXPECT_LT(longest, 300) << "a reopen held the ticks up";
}

// A real clock, shifted to shortly before the new year in a time zone of an
// hour east of Greenwich: the first row of the new date opens the new file,
// in the new year's and month's folders where the name asks for them.
TEST_F(LoggerProgramTest, TheFirstTickOfANewDateStartsTheNewDaysFileWithItsHeader) {
    struct Case {
        const char* name;
        std::string pattern, first, second;
    };
    const Case cases[] = {
        {"a file per day", "/%Y-%m-%d.csv", "/2026-12-31.csv", "/2027-01-01.csv"},
        {"folders per year and month", "/%Y/%m/%d.csv", "/2026/12/31.csv", "/2027/01/01.csv"},
    };
    for (const Case& c : cases) {
        ChildProgram program(loggerAt("2026-12-31 23:59:58", {"--record", folder + c.pattern}));
        const std::string first = folder + c.first, second = folder + c.second;
        ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(second)) >= 5; }, 15000))
            << c.name << program.errors() << fileContents(first);
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << c.name << program.errors();
        EXPECT_EQ(program.errors(), FOUND + "\n") << c.name;
        expectContinuousAcrossMidnight(rowsOf(fileContents(first), first), rowsOf(fileContents(second), second),
                                       c.name);
    }
}

// The new day's folder cannot be made at midnight (something else is in its
// way): the rows wait, the logger samples on, and once the way is clear
// every row of the new day is in its file.
TEST_F(LoggerProgramTest, ANewDaysFolderThatCannotBeMadeHoldsTheRowsUntilItCan) {
    const std::string blocker = folder + "/2027";
    std::ofstream(blocker) << "not a folder\n";
    ChildProgram program(loggerAt("2026-12-31 23:59:58", {"--record", folder + "/%Y/%m/%d.csv"}));
    const std::string first = folder + "/2026/12/31.csv", second = folder + "/2027/01/01.csv";
    ASSERT_TRUE(pollUntil([&] { return program.errors().find("wait in memory") != std::string::npos; }, 15000))
        << program.errors();
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    ASSERT_TRUE(pollUntil([&] { return program.errors().find("writing again") != std::string::npos; }, 5000))
        << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();

    const std::vector<std::string> lines = linesOf(program.errors());
    ASSERT_EQ(lines.size(), 3u) << program.errors();
    EXPECT_EQ(lines[1], "pegelblick: " + second +
                            ": Not a directory; the rows wait in memory, and writing is tried again every second");
    const std::vector<CsvRecord> after = rowsOf(fileContents(second), second);
    EXPECT_EQ(lines[2].rfind("pegelblick: " + second + ": writing again; ", 0), 0u) << lines[2];
    EXPECT_GE(after.size(), 15u) << "the rows of the second and a half they waited";
    expectContinuousAcrossMidnight(rowsOf(fileContents(first), first), after, "a folder made late");
}

TEST_F(LoggerProgramTest, AFileThatCannotTakeARecordingEndsTheLoggerWithStatusTwoAndStaysAsItWas) {
    struct Case {
        const char* name;
        std::string file, reason;
    };
    std::ofstream(folder + "/foreign.csv") << "Datum;Wert\r\n16.12.2026;1,8\r\n";
    std::ofstream(folder + "/headerless.csv") << "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    const Case cases[] = {
        {"a foreign file", folder + "/foreign.csv", "not a recording of this program"},
        {"a recording without its header", folder + "/headerless.csv",
         "lost its header line (time,raw,volts,state), as a rotation by copy and truncate leaves it: put that line "
         "at its start, or move the file away"},
        {"a missing folder", folder + "/missing/messung.csv", "No such file or directory"},
        {"a missing folder of a daily file", folder + "/missing/%Y-%m-%d.csv", "No such file or directory"},
        {"a folder", folder, "Is a directory"},
        {"a device", "/dev/full", "not a regular file"},
        {"an unknown field", folder + "/%H.csv", "unknown field %H"},
    };
    for (const Case& c : cases) {
        struct stat before {};
        const bool existed = stat(c.file.c_str(), &before) == 0;
        const std::string contents = existed && S_ISREG(before.st_mode) ? fileContents(c.file) : "";
        ChildProgram program(logger({"--record", c.file}));
        EXPECT_EQ(program.waitWithin(10s), 2) << c.name;
        const std::string errors = program.errors();
        EXPECT_EQ(linesOf(errors).size(), 1u) << c.name << ": " << errors;
        EXPECT_EQ(errors.rfind("pegelblick: ", 0), 0u) << c.name << ": " << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(program.output(), "") << c.name;
        struct stat after {};
        EXPECT_EQ(stat(c.file.c_str(), &after) == 0, existed) << c.name;
        if (existed && S_ISREG(before.st_mode)) {
            EXPECT_EQ(fileContents(c.file), contents) << c.name;
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        }
    }
}

// A level sensor: 0 cm at 0.5 V, 40 cm at 1.5 V, 120 cm at 3.1 V. The board's
// 512 is 1.802 V, 55.09 cm; its 1023 is 3.6 V, beyond the last point.
const std::vector<std::string> LEVEL_SWITCHES = {"--quantity=Füllstand", "--unit", "cm",
                                                 "--calibration=0.5:0,1.5:40,3.1:120", "--decimals=2"};
const CsvRecord LEVEL_HEADER{"time", "raw", "volts", "state", "Füllstand [cm]"};

// The quantity's value after the state, on standard output and in a file,
// from the switches or from a quantity file; empty where there is no reading.
TEST_F(LoggerProgramTest, WithAQuantityEveryRowCarriesItsValueAfterTheState) {
    const std::string quantityFile = folder + "/pegel.quantity";
    std::ofstream(quantityFile) << "# tank 2\nname=Pegel, \"roh\"\npoint=0.5:0\npoint=1.5:40\npoint=3.1:120\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool toFile;
        CsvRecord header;
        std::string at512, at1023;
    };
    const Case cases[] = {
        {"switches, standard output", LEVEL_SWITCHES, false, LEVEL_HEADER, "55.09", "145.00"},
        {"switches, a file", LEVEL_SWITCHES, true, LEVEL_HEADER, "55.09", "145.00"},
        // A name that CSV must quote, no unit, and the decimals that show one step.
        {"a quantity file, a file",
         {"--quantity-file", quantityFile},
         true,
         {"time", "raw", "volts", "state", "Pegel, \"roh\""},
         "55.1",
         "145.0"},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        plug("1 512");
        std::vector<std::string> arguments = c.arguments;
        if (c.toFile) arguments.insert(arguments.end(), {"--record", path});
        ChildProgram program(logger(arguments));
        auto rows = [&] { return c.toFile ? fileContents(path) : program.output(); };
        auto reached = [&](const std::string& text) {
            return pollUntil([&] { return rows().find(text) != std::string::npos; }, 10000);
        };
        ASSERT_TRUE(reached(",512,1.802,ok," + c.at512 + "\n")) << c.name << rows() << program.errors();
        plug("0");
        ASSERT_TRUE(reached(",,,no-board,\n")) << c.name << rows();
        plug("1 1023");
        ASSERT_TRUE(reached(",1023,3.600,ok," + c.at1023 + "\n")) << c.name << rows();
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << c.name << program.errors();
        if (c.toFile) {
            EXPECT_EQ(program.output(), "") << c.name;
        }
        for (const CsvRecord& row : rowsOf(rows(), c.name, c.header)) {
            const CsvRecord values(row.begin() + 1, row.end());
            EXPECT_TRUE(values == CsvRecord({"512", "1.802", "ok", c.at512}) ||
                        values == CsvRecord({"", "", "no-board", ""}) ||
                        values == CsvRecord({"1023", "3.600", "ok", c.at1023}))
                << c.name << ": " << row[0] << "," << row[1] << "," << row[2] << "," << row[3] << "," << row[4];
        }
    }
}

// The rows of one quantity go into a file of their own: a file begun without
// it or with another one, a day's file too, is refused as a file that is no
// recording is. The same quantity is continued.
TEST_F(LoggerProgramTest, ARecordingOfOtherColumnsIsRefusedAndOneOfTheSameQuantityContinued) {
    const std::string plainHeader = "time,raw,volts,state\n";
    const std::string levelHeader = "time,raw,volts,state,Füllstand [cm]\n";
    const std::string row = "2026-12-16T09:59:59.900+01:00,512,1.802,ok";
    struct Case {
        const char* name;
        std::string file, contents;
        std::vector<std::string> quantity;
        std::string reason;  // empty: continued
    };
    const std::string day = folder + "/2026-12-16.csv";
    const Case cases[] = {
        {"none in the file", path, plainHeader + row + "\n", LEVEL_SWITCHES,
         "a recording with the columns \"time,raw,volts,state\", not \"time,raw,volts,state,Füllstand [cm]\""},
        {"one in the file, none given",
         path,
         levelHeader + row + ",55.09\n",
         {},
         "a recording with the columns \"time,raw,volts,state,Füllstand [cm]\", not \"time,raw,volts,state\""},
        {"another unit in the day's file",
         day,
         levelHeader,
         {"--quantity=Füllstand", "--unit=mm", "--calibration=0.5:0,1.5:400,3.1:1200"},
         "a recording with the columns \"time,raw,volts,state,Füllstand [cm]\", not "
         "\"time,raw,volts,state,Füllstand [mm]\""},
        {"the same quantity in the day's file", day, levelHeader + row + ",55.09\n", LEVEL_SWITCHES, ""},
    };
    for (const Case& c : cases) {
        std::ofstream(c.file, std::ios::binary | std::ios::trunc) << c.contents;
        std::vector<std::string> arguments = c.quantity;
        arguments.insert(arguments.end(), {"--record", c.file == day ? folder + "/%Y-%m-%d.csv" : c.file});
        ChildProgram program(loggerAt("2026-12-16 10:00:00", arguments));
        if (!c.reason.empty()) {
            EXPECT_EQ(program.waitWithin(10s), 2) << c.name;
            EXPECT_EQ(program.errors(), "pegelblick: " + c.file + ": " + c.reason + "\n") << c.name;
            EXPECT_EQ(program.output(), "") << c.name;
            EXPECT_EQ(fileContents(c.file), c.contents) << c.name;
            continue;
        }
        ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(c.file)) >= 3; }, 10000))
            << c.name << program.errors();
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << c.name << program.errors();
        const std::string written = fileContents(c.file);
        EXPECT_EQ(written.substr(0, c.contents.size()), c.contents) << c.name;
        const std::vector<CsvRecord> rows = rowsOf(written, c.name, LEVEL_HEADER);
        ASSERT_GE(rows.size(), 3u) << c.name;
        EXPECT_EQ(CsvRecord(rows.back().begin() + 1, rows.back().end()), CsvRecord({"512", "1.802", "ok", "55.09"}))
            << c.name;
    }
}

// A quantity that makes no sense ends the logger before the board is looked
// for or a file made, with one line as the other switches' faults.
TEST_F(LoggerProgramTest, ABadQuantityEndsTheLoggerWithOneLineAndStatusTwoBeforeAnyFileIsMade) {
    const std::string quantityFile = folder + "/bad.quantity";
    std::ofstream(quantityFile) << "name=Pegel\ncolour=red\npoint=0:0\npoint=1:1\n";
    const std::vector<RefusedSwitches> cases = {
        {"one point", {"--quantity=Pegel", "--calibration=0.5:0"}, "--calibration: at least two points are needed"},
        {"a decimal comma",
         {"--quantity=Pegel", "--calibration=0,5:0,1:1"},
         "--calibration: a point is VOLTS:VALUE, not \"0\""},
        {"given twice",
         {"--quantity=Pegel", "--calibration=0:0,1:1", "--quantity", "Tank"},
         "--quantity: given more than once"},
        {"the unit alone", {"--unit=cm"}, "--unit needs --quantity"},
        {"a fault in the quantity file",
         {"--quantity-file=" + quantityFile},
         quantityFile + ":2: unknown setting \"colour\""},
    };
    expectEachRefusedBeforeAnyFile(cases, path,
                                   [&](const std::vector<std::string>& arguments) { return logger(arguments); });
}

// The file size limit stands for a full disk; the test lifts it as space
// would be freed. The child starts with SIGXFSZ at its default action, which
// would kill it: the logger must see to that itself.
TEST_F(LoggerProgramTest, AFailedWriteKeepsTheRowsWaitingUntilTheFileCanBeWrittenAgain) {
    const std::string header = "time,raw,volts,state\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    struct Case {
        std::string name;
        rlim_t limit;
        bool lifted;
        size_t rowsBefore;  // in the file when it became full
    };
    const Case cases[] = {
        {"full after five rows, space freed", header.size() + 5 * row.size() + row.size() / 2, true, 5},
        {"full after five rows, stopped while full", header.size() + 5 * row.size() + row.size() / 2, false, 5},
        // A new day's file at boot on a full disk: no room for its header.
        {"full from the start, space freed", 5, true, 0},
    };
    for (const Case& c : cases) {
        const std::string& name = c.name;
        const bool lifted = c.lifted;
        std::remove(path.c_str());
        ChildLaunch launch = logger({"--record", path});
        launch.fileSizeLimit = c.limit;
        ChildProgram program(launch);
        ASSERT_TRUE(pollUntil([&] { return program.errors().find("wait in memory") != std::string::npos; }, 10000))
            << name << program.errors();
        std::this_thread::sleep_for(1500ms);
        if (lifted) {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ASSERT_EQ(prlimit(program.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0) << std::strerror(errno);
            ASSERT_TRUE(pollUntil([&] { return program.errors().find("writing again") != std::string::npos; }, 5000))
                << name << program.errors();
            ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 25; }, 5000)) << name;
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitWithin(5s), 0) << name << program.errors();

        std::vector<std::string> lines = linesOf(program.errors());
        // The board's line comes with the first tick, which may be before or after the start's failure.
        lines.erase(std::remove(lines.begin(), lines.end(), FOUND), lines.end());
        ASSERT_EQ(lines.size(), 2u) << name << program.errors();
        EXPECT_EQ(lines[0], "pegelblick: " + path +
                                ": File too large; the rows wait in memory, and writing is tried again every second")
            << name;
        const std::vector<CsvRecord> written = rowsOf(fileContents(path), name);
        unsigned long waited = 0;
        if (lifted) {
            ASSERT_EQ(
                std::sscanf(lines[1].c_str(), ("pegelblick: " + path + ": writing again; %lu rows").c_str(), &waited),
                1)
                << lines[1];
            EXPECT_GE(waited, 15u) << "a second and a half of ticks";
            // Nothing lost while the file was full: one row every tick.
            for (size_t i = 1; i < written.size(); ++i)
                EXPECT_LT(millisecondsOfDay(written[i][0]) - millisecondsOfDay(written[i - 1][0]), 250)
                    << name << ": " << written[i - 1][0] << " then " << written[i][0];
        } else {
            ASSERT_EQ(std::sscanf(lines[1].c_str(), ("pegelblick: " + path + ": %lu rows could not be written").c_str(),
                                  &waited),
                      1)
                << lines[1];
            EXPECT_GE(waited, 15u);
            EXPECT_EQ(written.size(), c.rowsBefore) << "the rows before stay whole";
        }
    }
}

// Standard output's reader takes the header and goes (`| head -1`): the
// logger ends quietly with status 0, as any filter would, and the pipeline
// succeeds even with pipefail.
TEST_F(LoggerProgramTest, AReaderThatGoesAwayEndsTheLoggerQuietlyWithStatusZero) {
    ChildProgram pipeline(ChildLaunch{{"bash", "-c", "set -o pipefail; \"$0\" | head -1", PEGELBLICK_LOGGER},
                                      {"SIM_BOARD_FILE=" + board.path()},
                                      0,
                                      {}});
    EXPECT_EQ(pipeline.waitWithin(10s), 0) << pipeline.errors();
    EXPECT_EQ(pipeline.output(), "time,raw,volts,state\n");
    EXPECT_EQ(pipeline.errors().find("Broken pipe"), std::string::npos) << pipeline.errors();
}

// Reads that keep failing: their two lines once, not at every tick, and the
// rest counted in one line when a good read ends the run.
TEST_F(LoggerProgramTest, ReadsThatKeepFailingAreReportedOnceAndThenCounted) {
    plug("1 -110");
    ChildProgram program(logger({"--record", path}));
    ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(path)) >= 10; }, 10000)) << program.errors();
    plug("1 512");
    ASSERT_TRUE(pollUntil([&] { return fileContents(path).find(",512,1.802,ok") != std::string::npos; }, 10000));
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();
    const std::vector<std::string> lines = linesOf(program.errors());
    ASSERT_EQ(lines.size(), 4u) << program.errors();
    EXPECT_EQ(lines[0], "> tbStatus: -110");
    EXPECT_EQ(lines[1], "> Connection error!");
    EXPECT_EQ(lines[2], FOUND);
    unsigned long failed = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "pegelblick: %lu reads failed in the last %lu s, last status -110", &failed,
                          &seconds),
              2)
        << lines[3];
    size_t errorRows = 0;
    for (const CsvRecord& row : rowsOf(fileContents(path), "failing reads")) errorRows += row[3] == "read-error";
    EXPECT_EQ(failed + 1, errorRows) << "every failed read counted once";
}

// Under systemd (Type=notify, a watchdog): "ready" only once the first row
// is in the file, the status at a change of the board, "alive" after ticks
// at the pace the watchdog asks for, and "stopping" at SIGTERM. A settings
// fault ends the logger before it is ever ready, so the start fails.
TEST_F(LoggerProgramTest, UnderAServiceManagerItIsReadyOnceItsFirstRowIsWrittenAndSaysWhenItStops) {
    NotifySocket manager(folder + "/notify");
    ASSERT_TRUE(manager.bound());
    ChildLaunch launch = logger({"--record=messung.csv"});
    launch.workingDirectory = folder;
    // Half of 400 ms: an "alive" at every second tick or so.
    launch.environment.insert(launch.environment.end(), {manager.environment(), "WATCHDOG_USEC=400000"});
    ChildProgram program(launch);

    const std::string first = manager.receive(10000).value_or("(none)");
    const size_t rowsWhenReady = rowCount(fileContents(path));
    EXPECT_EQ(first.rfind("READY=1\n", 0), 0u) << first;
    EXPECT_NE(first.find("STATUS=" + FOUND + " | rows: messung.csv\n"), std::string::npos) << first;
    EXPECT_GE(rowsWhenReady, 1u) << "ready before the first row was written";

    int alive = 0;
    std::string status;
    plug("0");
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string message = manager.receive(100).value_or("");
        alive += message.find("WATCHDOG=1\n") != std::string::npos;
        if (message.find("STATUS=") != std::string::npos) status += message.substr(message.find("STATUS="));
        EXPECT_EQ(message.find("READY=1"), std::string::npos) << "ready twice";
    }
    // 2 s at one "alive" per 200 ms at most; a busy machine gives fewer.
    EXPECT_GE(alive, 3);
    EXPECT_LE(alive, 11);
    EXPECT_EQ(status, "STATUS=" + NOT_FOUND + " | rows: messung.csv\n") << "the status once per change";

    program.signal(SIGTERM);
    std::string last;
    for (auto message = manager.receive(5000); message; message = manager.receive(500)) last = *message;
    EXPECT_EQ(last, "STOPPING=1\n");
    EXPECT_EQ(program.waitWithin(5s), 0) << program.errors();

    ChildLaunch unusable = logger({"--record=" + folder});
    unusable.environment.push_back(manager.environment());
    ChildProgram refused(unusable);
    EXPECT_EQ(refused.waitWithin(10s), 2) << refused.errors();
    EXPECT_EQ(manager.receive(200).value_or(""), "") << "a logger that cannot record must never be ready";
}

TEST_F(LoggerProgramTest, NeedsNoLibraryOfADesktop) {
    ChildProgram readelf(ChildLaunch{{"readelf", "-d", PEGELBLICK_LOGGER}, {}, 0, {}});
    ASSERT_EQ(readelf.waitWithin(10s), 0) << readelf.errors();
    std::vector<std::string> needed;
    for (const std::string& line : linesOf(readelf.output()))
        if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line.substr(line.find('[')));
    ASSERT_FALSE(needed.empty()) << readelf.output();
    for (const std::string& library : needed)
        for (const char* desktop : {"gtk", "gdk", "X11", "xcb", "wx_", "wayland", "glib", "cairo", "pango"})
            EXPECT_EQ(library.find(desktop), std::string::npos) << library;
}

TEST_F(LoggerProgramTest, HelpVersionAndAWrongSwitchAnswerAsTheWindowsCommandLineDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string outputStart, errorsStart;
    };
    const std::string usage =
        "Usage: pegelblick-logger [-h] [--version] [--record <str>] [--quantity <str>] [--unit <str>] "
        "[--calibration <str>] [--decimals <str>] [--quantity-file <str>] [--alarm-above <str>] [--alarm-below <str>] "
        "[--alarm-hysteresis <str>] [--alarm-delay <str>] [--alarm-fault <str>] [--alarm-command <str>] "
        "[--publish <str>] [--publish-ca <str>] [--publish-interval <str>] [--publish-id <str>] [--ha-discovery] "
        "[--metrics <str>]\n";
    const Case cases[] = {
        {"--help", {"--help"}, 0, usage, ""},
        {"-h", {"-h"}, 0, usage, ""},
        {"--version", {"--version"}, 0, "pegelblick-logger " PEGELBLICK_VERSION "\n", ""},
        {"an unknown switch", {"--bogus"}, 255, "", "Unknown long option 'bogus'\n" + usage},
        {"--record without a file", {"--record"}, 255, "", "Option 'record' requires a value.\n" + usage},
        {"--publish without a URL", {"--publish"}, 255, "", "Option 'publish' requires a value.\n" + usage},
        {"--publish twice",
         {"--publish=mqtt://a/t", "--publish=mqtt://b/t"},
         255,
         "",
         "Option 'publish' given more than once.\n" + usage},
        {"--metrics without a port", {"--metrics"}, 255, "", "Option 'metrics' requires a value.\n" + usage},
        {"--calibration without points",
         {"--quantity=Pegel", "--calibration"},
         255,
         "",
         "Option 'calibration' requires a value.\n" + usage},
        {"an empty file name", {"--record="}, 2, "", "pegelblick: --record: no file name given\n"},
        {"a stray word", {"messung.csv"}, 255, "", "Unexpected parameter 'messung.csv'\n" + usage},
    };
    for (const Case& c : cases) {
        ChildProgram program(logger(c.arguments));
        EXPECT_EQ(program.waitWithin(10s), c.status) << c.name;
        EXPECT_EQ(program.output().substr(0, c.outputStart.size()), c.outputStart) << c.name;
        EXPECT_EQ(program.errors().substr(0, c.errorsStart.size()), c.errorsStart) << c.name;
        if (c.outputStart.empty()) {
            EXPECT_EQ(program.output(), "") << c.name;
        }
        if (c.errorsStart.empty()) {
            EXPECT_EQ(program.errors(), "") << c.name;
        }
    }
    ChildProgram help(logger({"--help"}));
    help.waitWithin(10s);
    for (const char* line :
         {"  -h, --help              \tshow this help message\n", "  --record=<str>          \trecord every reading",
          "  --publish=<str>         \tpublish the readings to an MQTT broker",
          "  --publish-interval=<str>\tseconds between", "  --publish-id=<str>      \tthe MQTT client id",
          "  --ha-discovery          \tannounce the sensor",
          "  --metrics=<str>         \tserve the readings to Prometheus",
          "  --quantity=<str>        \twhat the readings measure", "  --unit=<str>            \tthe quantity's unit",
          "  --calibration=<str>     \tthe quantity at two or more voltages",
          "  --decimals=<str>        \tthe quantity's decimals", "  --quantity-file=<str>   \tread the quantity",
          "  --alarm-above=<str>     \talarm when the value", "  --alarm-below=<str>     \talarm when the value falls",
          "  --alarm-hysteresis=<str>\tan alarm clears only", "  --alarm-delay=<str>     \tseconds the value must stay",
          "  --alarm-fault=<str>     \talarm when there has been no good reading",
          "  --alarm-command=<str>   \trun this program (no shell, no arguments)"})
        EXPECT_NE(help.output().find(line), std::string::npos) << help.output();
}

}  // namespace
