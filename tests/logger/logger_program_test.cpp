// pegelblick-logger as a whole program, a child of the test without any
// display, against the simulated board driven through SIM_BOARD_FILE: rows
// to standard output and into files, its lines on standard error, its ends
// by signal and by failure, reopening, and a day change under a shifted clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "csv_reader.h"
#include "poll_until.h"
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
// every line complete, four fields each) and gives the rows after the header.
std::vector<CsvRecord> rowsOf(const std::string& text, const std::string& what) {
    const CsvText csv = parseCsv(text);
    EXPECT_TRUE(csv.wellFormed) << what;
    EXPECT_TRUE(csv.endsWithLineEnd) << what << ": the last line is cut off";
    for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\n") << what;
    if (csv.records.empty()) {
        ADD_FAILURE() << what << ": no header";
        return {};
    }
    EXPECT_EQ(csv.records[0], HEADER) << what;
    for (size_t i = 1; i < csv.records.size(); ++i) EXPECT_EQ(csv.records[i].size(), 4u) << what << " row " << i;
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
        boardFile = folder + "/board";
        plug("1 512");
    }

    // "1 VALUE" plugs the board in reading VALUE, "1 -110" makes its reads
    // fail with that error, "0" pulls it.
    void plug(const std::string& state) {
        std::ofstream(boardFile + ".new") << state << "\n";
        std::rename((boardFile + ".new").c_str(), boardFile.c_str());
    }

    // The logger with these arguments, without any display.
    ChildLaunch logger(const std::vector<std::string>& arguments) const {
        ChildLaunch launch;
        launch.command = {PEGELBLICK_LOGGER};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.environment = {"SIM_BOARD_FILE=" + boardFile, "DISPLAY", "WAYLAND_DISPLAY"};
        return launch;
    }

    TemporaryFolder temporary{"logger-program-test"};
    std::string folder, path, boardFile;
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

// A real clock, shifted to shortly before midnight in a time zone of an hour
// east of Greenwich: the first row of the new date opens the new file.
TEST_F(LoggerProgramTest, TheFirstTickOfANewDateStartsTheNewDaysFileWithItsHeader) {
    const std::string pattern = folder + "/%Y-%m-%d.csv";
    ChildLaunch launch = logger({"--record", pattern});
    // libfaketime's own program would stand between the test and the logger
    // and take its signals: the library is preloaded into the logger itself.
    launch.environment.insert(launch.environment.end(),
                              {"LD_PRELOAD=" LIBFAKETIME, "FAKETIME=@2026-12-16 23:59:58",
                               "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=CET-1CEST,M3.5.0,M10.5.0/3",
                               // The sanitizers' runtime need not come before the clock's library here.
                               "ASAN_OPTIONS=verify_asan_link_order=0"});
    const std::string first = folder + "/2026-12-16.csv", second = folder + "/2026-12-17.csv";
    ChildProgram program(launch);
    ASSERT_TRUE(pollUntil([&] { return rowCount(fileContents(second)) >= 5; }, 15000))
        << program.errors() << fileContents(first);
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();

    const std::vector<CsvRecord> before = rowsOf(fileContents(first), first);
    const std::vector<CsvRecord> after = rowsOf(fileContents(second), second);
    ASSERT_GE(before.size(), 5u) << "two seconds before midnight";
    for (const CsvRecord& row : before) EXPECT_EQ(row[0].substr(0, 11), "2026-12-16T") << row[0];
    for (const CsvRecord& row : after) EXPECT_EQ(row[0].substr(0, 11), "2026-12-17T") << row[0];
    EXPECT_EQ(before.back()[0].substr(23), "+01:00");
    // Across midnight the ticks go on as before: nothing lost, nothing twice.
    const long long lastBefore = millisecondsOfDay(before.back()[0]);
    const long long firstAfter = millisecondsOfDay(after.front()[0]) + 24 * 3600 * 1000LL;
    EXPECT_GT(firstAfter, lastBefore);
    EXPECT_LT(firstAfter - lastBefore, 200) << before.back()[0] << " then " << after.front()[0];
}

TEST_F(LoggerProgramTest, AFileThatCannotTakeARecordingEndsTheLoggerWithStatusTwoAndStaysAsItWas) {
    struct Case {
        const char* name;
        std::string file, reason;
    };
    std::ofstream(folder + "/foreign.csv") << "Datum;Wert\r\n16.12.2026;1,8\r\n";
    const Case cases[] = {
        {"a foreign file", folder + "/foreign.csv", "not a recording of this program"},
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

// The file size limit stands for a full disk. The child starts with
// SIGXFSZ at its default action, which would kill it: the logger must see to
// that itself.
TEST_F(LoggerProgramTest, AFailedWriteEndsTheLoggerWithStatusOneAndTheRowsBeforeComplete) {
    const std::string header = "time,raw,volts,state\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    ChildLaunch launch = logger({"--record", path});
    launch.fileSizeLimit = header.size() + 5 * row.size() + row.size() / 2;
    ChildProgram program(launch);
    EXPECT_EQ(program.waitWithin(20s), 1) << program.errors();
    EXPECT_EQ(program.errors(), FOUND + "\npegelblick: " + path + ": File too large\n");
    const std::vector<CsvRecord> written = rowsOf(fileContents(path), "the full file");
    EXPECT_EQ(written.size(), 5u);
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
        "Usage: pegelblick-logger [-h] [--version] [--record <str>] [--publish <str>] [--publish-ca <str>] "
        "[--publish-interval <str>] [--publish-id <str>] [--ha-discovery]\n";
    const Case cases[] = {
        {"--help", {"--help"}, 0, usage, ""},
        {"-h", {"-h"}, 0, usage, ""},
        {"--version", {"--version"}, 0, "pegelblick-logger " PEGELBLICK_VERSION "\n", ""},
        {"an unknown switch", {"--bogus"}, 255, "", "Unknown long option 'bogus'\n" + usage},
        {"--record without a file", {"--record"}, 255, "", "Option 'record' requires a value.\n" + usage},
        {"--publish without a URL", {"--publish"}, 255, "", "Option 'publish' requires a value.\n" + usage},
        {"--publish twice", {"--publish=mqtt://a/t", "--publish=mqtt://b/t"}, 255, "",
         "Option 'publish' given more than once.\n" + usage},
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
          "  --ha-discovery          \tannounce the sensor"})
        EXPECT_NE(help.output().find(line), std::string::npos) << help.output();
}

}  // namespace
