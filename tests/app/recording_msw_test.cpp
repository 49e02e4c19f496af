// Recording with the unchanged pegelblick.exe under Windows: the program
// beside the simulated libusb0.dll, its board driven through the file
// SIM_BOARD_FILE names, its window found by process and closed by message.
// The file gets CR LF line ends there.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_program_msw.h"
#include "csv_reader.h"
#include "expected_window.h"
#include "module_folder.h"
#include "poll_until.h"

namespace {

const std::string RECORDING_TITLE = "Pegelblick \xE2\x80\x93 Aufzeichnung: messung.csv";

// The program with the given arguments, its window found by its process.
class Program {
public:
    Program(const std::string& folder, std::vector<std::string> arguments)
        : child_({withProgram(folder, std::move(arguments)), folder}) {}

    bool started() const { return child_.started(); }

    // Its visible top-level window, null while it has none.
    HWND window() const {
        struct Search {
            DWORD id;
            HWND found;
        } search{child_.processId(), nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != s->id || !IsWindowVisible(window)) return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Its window's title in UTF-8.
    std::string title() const {
        wchar_t text[256] = {};
        if (HWND frame = window()) SendMessageW(frame, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
        return utf8Of(text);
    }

    // Closes the window as its close box does; the exit code, or -1.
    int close() {
        PostMessageA(window(), WM_CLOSE, 0, 0);
        return exitCode();
    }
    int exitCode() { return child_.waitWithin(std::chrono::seconds(30)).value_or(-1); }
    // Watches it until it ends (30 s at most): whether it showed a window meanwhile.
    bool showedAWindowBeforeItsEnd() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool shown = false;
        while (!child_.waitWithin(std::chrono::milliseconds(10)) && std::chrono::steady_clock::now() < end)
            shown = shown || window();
        return shown;
    }
    std::string errors() const { return child_.errors(); }

private:
    static std::vector<std::string> withProgram(const std::string& folder, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), folder + "\\pegelblick.exe");
        return arguments;
    }

    ChildProgram child_;
};

class RecordingMswTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = moduleFolder(nullptr);
        path = folder + "\\messung.csv";
        boardFile = folder + "\\recording-board.txt";
        std::remove(path.c_str());
        std::ofstream(boardFile) << "1 512\n";
        SetEnvironmentVariableA("SIM_BOARD_FILE", boardFile.c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        std::remove(boardFile.c_str());
    }

    size_t records() { return parseCsv(fileContents(path)).records.size(); }

    std::string folder, path, boardFile;
};

TEST_F(RecordingMswTest, TheCommandLineRecordsWithCrLfAndASecondRunContinuesTheFile) {
    for (int run = 1; run <= 2; ++run) {
        const size_t before = records();
        Program program(folder, {"--record", path, "--start"});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(pollUntil([&] { return records() >= before + 5; })) << fileContents(path) << program.errors();
        EXPECT_EQ(program.title(), RECORDING_TITLE) << "run " << run;
        EXPECT_EQ(program.close(), 0) << "run " << run;
        EXPECT_EQ(program.errors(), "") << "run " << run;
    }
    const CsvText csv = parseCsv(fileContents(path));
    EXPECT_TRUE(csv.wellFormed);
    EXPECT_TRUE(csv.endsWithLineEnd);
    ASSERT_GE(csv.records.size(), 10u);
    EXPECT_EQ(csv.records[0], (CsvRecord{"time", "raw", "volts", "state"}));
    for (size_t i = 1; i < csv.records.size(); ++i) {
        ASSERT_EQ(csv.records[i].size(), 4u) << "row " << i;
        EXPECT_EQ(CsvRecord(csv.records[i].begin() + 1, csv.records[i].end()), CsvRecord({"512", "1.802", "ok"}))
            << "row " << i << ": one header only, every row a reading";
        if (i > 1) {
            EXPECT_LT(csv.records[i - 1][0], csv.records[i][0]) << "row " << i;
        }
    }
    for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\r\n");
}

TEST_F(RecordingMswTest, AForeignFileEndsTheProgramWithStatusTwoAndStaysAsItWas) {
    const std::string foreign = "Datum;Wert\r\n16.12.2026;1,8\r\n";
    std::ofstream(path, std::ios::binary) << foreign;
    Program program(folder, {"--record=" + path});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(fileContents(path), foreign);
    const std::string errors = program.errors();
    EXPECT_NE(errors.find("messung.csv: not a recording"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

// The share mode that denies writing: a second program is refused the file
// the first records into, and the first records on.
TEST_F(RecordingMswTest, ASecondProgramIsRefusedTheFileTheFirstRecordsInto) {
    Program first(folder, {"--record", path, "--start"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(pollUntil([&] { return records() >= 3; })) << fileContents(path) << first.errors();
    Program second(folder, {"--record", path, "--start"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exitCode(), 2);
    const std::string errors = second.errors();
    EXPECT_NE(errors.find("messung.csv: in use: another program holds it open"), std::string::npos) << errors;
    const size_t before = records();
    EXPECT_TRUE(pollUntil([&] { return records() >= before + 3; })) << "the first records on";
    EXPECT_EQ(first.close(), 0);
    const CsvText csv = parseCsv(fileContents(path));
    EXPECT_TRUE(csv.endsWithLineEnd);
    for (size_t i = 1; i < csv.records.size(); ++i) EXPECT_EQ(csv.records[i].size(), 4u) << "row " << i;
}

// A recording cut short by a power cut is continued after its last complete
// line, with CR LF line ends.
TEST_F(RecordingMswTest, AnIncompleteLastLineIsCutOffBeforeTheRunContinues) {
    const std::string earlier = "time,raw,volts,state\r\n2026-12-16T09:30:01.123+01:00,512,1.802,ok\r\n";
    std::ofstream(path, std::ios::binary) << earlier << "2026-12-16T09:30:01.2";
    Program program(folder, {"--record", path, "--start"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(pollUntil([&] { return records() >= 4; })) << fileContents(path) << program.errors();
    EXPECT_EQ(program.close(), 0);
    EXPECT_NE(program.errors().find("cut off its incomplete last line (21 bytes)"), std::string::npos)
        << program.errors();
    const std::string contents = fileContents(path);
    EXPECT_EQ(contents.rfind(earlier, 0), 0u) << contents;
    const CsvText csv = parseCsv(contents);
    EXPECT_TRUE(csv.wellFormed);
    for (size_t i = 1; i < csv.records.size(); ++i) EXPECT_EQ(csv.records[i].size(), 4u) << "row " << i;
    for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\r\n");
}

// A recording's history alone, as `--view` shows it; a file that is not a
// recording ends the program at once.
TEST_F(RecordingMswTest, TheViewSwitchShowsARecordingsHistoryAloneAndRefusesAForeignFile) {
    const std::string fixtures = HISTORY_FIXTURES;
    {
        Program program(folder, {"--view", fixtures + "/mixed_states.csv"});
        ASSERT_TRUE(program.started());
        EXPECT_TRUE(pollUntil([&] { return program.title() == historyTitleOf("mixed_states.csv"); }))
            << program.errors();
        EXPECT_EQ(program.close(), 0);
        EXPECT_EQ(program.errors(), "");
    }
    {
        Program program(folder, {"--view=" + fixtures + "/foreign.csv"});
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(program.errors(), "pegelblick: " + fixtures +
                                        "/foreign.csv: not a recording of this program (its first line is not "
                                        "time,raw,volts,state)\r\n");
        EXPECT_EQ(program.window(), nullptr);
    }
}

// A quantity whose name is not ASCII, as Windows hands the command line over
// in UTF-16: its column in the header, its value in every row.
const std::vector<std::string> LEVEL = {"--quantity=F\xC3\xBCllstand", "--unit=cm", "--calibration=0:0,3.6:100"};

TEST_F(RecordingMswTest, WithAQuantityTheRecordingCarriesItsColumnAndValue) {
    std::vector<std::string> arguments = LEVEL;
    arguments.insert(arguments.end(), {"--record", path, "--start"});
    Program program(folder, arguments);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(pollUntil([&] { return records() >= 5; })) << fileContents(path) << program.errors();
    EXPECT_EQ(program.close(), 0);
    EXPECT_EQ(program.errors(), "");
    const CsvText csv = parseCsv(fileContents(path));
    EXPECT_TRUE(csv.wellFormed);
    ASSERT_GE(csv.records.size(), 5u);
    EXPECT_EQ(csv.records[0], (CsvRecord{"time", "raw", "volts", "state", "F\xC3\xBCllstand [cm]"}));
    // 512 is 1.802 V: 50.05 cm, with the two decimals that show one step of the converter.
    for (size_t i = 1; i < csv.records.size(); ++i)
        EXPECT_EQ(CsvRecord(csv.records[i].begin() + 1, csv.records[i].end()),
                  CsvRecord({"512", "1.802", "ok", "50.05"}))
            << "row " << i;
    for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\r\n");
}

// A quantity switch that cannot work ends the program with status 2 and one
// line on standard error, before a window shows or the recording is made.
TEST_F(RecordingMswTest, AWrongQuantitySwitchEndsTheProgramWithOneLineAndNoWindow) {
    // Its name is not ASCII either: the program opens it by its name in UTF-16.
    const std::string file = folder + "\\F\xC3\xBCllstand.quantity";
    std::ofstream(std::filesystem::u8path(file)) << "name=F\xC3\xBCllstand\npoint=0:0\npoint=3,6:100\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--quantity=F\xC3\xBCllstand", "--calibration=1:0"}, "--calibration: at least two points are needed"},
        {{"--unit=cm"}, "--unit needs --quantity"},
        {{"--quantity=F\xC3\xBCllstand", "--calibration=0:0,3.6:100", "--decimals=9"},
         "--decimals: a whole number from 0 to 6, not \"9\""},
        {{"--quantity-file=" + file}, file + ":3: point: not a finite number with a decimal point: \"3,6:100\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--record", path, "--start"});
        Program program(folder, arguments);
        ASSERT_TRUE(program.started());
        EXPECT_FALSE(program.showedAWindowBeforeItsEnd()) << c.line;
        EXPECT_EQ(program.exitCode(), 2) << c.line;
        EXPECT_EQ(program.errors(), "pegelblick: " + c.line + "\r\n");
        EXPECT_FALSE(std::filesystem::exists(path)) << c.line << ": the recording was made";
    }
    std::filesystem::remove(std::filesystem::u8path(file));
}

}  // namespace
