// Recording with the real program binary as a child on the test's display,
// its board simulated through SIM_BOARD_FILE: files it refuses, a run killed
// mid-write, a recording continued, a full file, the window's title, its
// context menu and the save dialog operated from outside with xdotool, and
// the desktop's notifications as a notification server (dunst) shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "csv_reader.h"
#include "notification_server.h"
#include "poll_until.h"
#include "private_session_bus.h"
#include "temporary_folder.h"
#include "window_program.h"

namespace {

const std::string HEADER = "time,raw,volts,state";
const std::string RECORDING_TITLE_PREFIX = "Pegelblick \xE2\x80\x93 Aufzeichnung: ";

class RecordingProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty()) << "no temporary folder";
        folder = temporary.path();
        path = folder + "/messung.csv";
        boardFile = folder + "/board";
        plug("1 512");
        setenv("SIM_BOARD_FILE", boardFile.c_str(), 1);
    }

    // "1 VALUE" plugs the board in reading VALUE, "0" pulls it.
    void plug(const std::string& state) {
        std::ofstream(boardFile + ".new") << state << "\n";
        std::rename((boardFile + ".new").c_str(), boardFile.c_str());
    }

    // The file read back: complete lines only, the header first; gives the rows after it.
    std::vector<CsvRecord> rows() {
        const CsvText csv = parseCsv(fileContents(path));
        EXPECT_TRUE(csv.wellFormed);
        EXPECT_TRUE(csv.endsWithLineEnd) << "the last line is cut off";
        for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\n");
        if (csv.records.empty()) return {};
        EXPECT_EQ(csv.records[0], (CsvRecord{"time", "raw", "volts", "state"}));
        for (size_t i = 1; i < csv.records.size(); ++i) EXPECT_EQ(csv.records[i].size(), 4u) << "row " << i;
        return {csv.records.begin() + 1, csv.records.end()};
    }
    size_t rowCount() {
        const size_t records = parseCsv(fileContents(path)).records.size();
        return records > 0 ? records - 1 : 0;
    }

    TemporaryFolder temporary{"recording-program-test"};
    std::string folder, path, boardFile;
};

TEST_F(RecordingProgramTest, AFileThatCannotTakeARecordingEndsTheProgramWithStatusTwoAndStaysAsItWas) {
    struct Case {
        const char* name;
        std::string file, reason;
        std::string shownAs = "";  // how the line names the file, if not by its name
    };
    std::ofstream(folder + "/foreign.csv") << "Datum;Wert\r\n16.12.2026;1,8\r\n";
    std::ofstream(folder + "/plain.txt") << "text";
    const Case cases[] = {
        {"a foreign file", folder + "/foreign.csv", "not a recording"},
        {"a missing folder", folder + "/missing/messung.csv", "No such file or directory"},
        {"a folder", folder, "Is a directory"},
        {"below a plain file", folder + "/plain.txt/messung.csv", "Not a directory"},
        {"a device", "/dev/full", "not a regular file"},
        {"no name", "", "no file name given", "--record"},
    };
    for (const Case& c : cases) {
        struct stat before {};
        const bool existed = stat(c.file.c_str(), &before) == 0;
        const std::string contents = existed && S_ISREG(before.st_mode) ? fileContents(c.file) : "";
        for (const char* form : {"separate", "joined"}) {
            Program program(form[0] == 's' ? std::vector<std::string>{"--record", c.file, "--start"}
                                           : std::vector<std::string>{"--start", "--record=" + c.file});
            EXPECT_EQ(program.wait(), 2) << c.name;
            const std::string errors = program.errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
            const std::string named = c.shownAs.empty() ? c.file : c.shownAs;
            EXPECT_EQ(errors.rfind("pegelblick: " + named + ": ", 0), 0u) << c.name << ": " << errors;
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
}

TEST_F(RecordingProgramTest, AKilledRunLeavesCompleteLinesAndTheNextRunContinuesTheFile) {
    {
        Program program({"--record", path, "--start"});
        ASSERT_TRUE(pollUntil([&] { return rowCount() >= 5; })) << fileContents(path) << program.errors();
        plug("0");
        ASSERT_TRUE(pollUntil([&] { return fileContents(path).find("no-board") != std::string::npos; }));
        plug("1 1023");
        ASSERT_TRUE(pollUntil([&] { return fileContents(path).find("1023,3.600,ok") != std::string::npos; }));
        EXPECT_EQ(program.title(), RECORDING_TITLE_PREFIX + "messung.csv");
        program.kill9();
    }
    const std::vector<CsvRecord> first = rows();
    ASSERT_GE(first.size(), 7u);
    for (const CsvRecord& row : first) {
        const CsvRecord values(row.begin() + 1, row.end());
        EXPECT_TRUE(values == CsvRecord({"512", "1.802", "ok"}) || values == CsvRecord({"", "", "no-board"}) ||
                    values == CsvRecord({"1023", "3.600", "ok"}))
            << row[0] << " " << row[1] << " " << row[2] << " " << row[3];
    }

    plug("1 0");
    {
        Program program({"--record=" + path, "--start"});
        ASSERT_TRUE(pollUntil([&] { return fileContents(path).find("0,0.000,ok") != std::string::npos; }));
        program.kill9();
    }
    const std::vector<CsvRecord> both = rows();
    ASSERT_GT(both.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin())) << "the earlier rows stay as they were";
    EXPECT_EQ(both.back()[1], "0");
    EXPECT_LT(both[first.size() - 1][0], both[first.size()][0]) << "times go on rising";
}

TEST_F(RecordingProgramTest, WithoutStartTheWindowOpensStoppedAndNothingIsWritten) {
    Program program({"--record", path});
    ASSERT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
        << program.described();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(fileContents(path), HEADER + "\n");
    EXPECT_TRUE(program.running());
}

// Started with the default action for the file size limit's signal, as from
// a shell with `ulimit -f`, and without a session bus, so without any
// notification server: the failed write is reported and nothing waits.
TEST_F(RecordingProgramTest, AFullFileEndsTheRecordingWithOneReportWhileTheProgramRunsOn) {
    std::ofstream(path) << HEADER << "\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    const size_t limit = HEADER.size() + 1 + 5 * row.size() + row.size() / 2;
    Program program({"--record", path, "--start"}, limit);
    ASSERT_TRUE(pollUntil([&] { return !program.errors().empty(); })) << fileContents(path);
    EXPECT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; })) << program.title();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.running()) << "the program ended with the recording";
    const std::string errors = program.errors();
    EXPECT_EQ(errors, "pegelblick: " + path + ": File too large\n");
    const std::vector<CsvRecord> written = rows();
    EXPECT_EQ(written.size(), 5u) << fileContents(path);
    for (const CsvRecord& r : written) EXPECT_EQ(CsvRecord(r.begin() + 1, r.end()), CsvRecord({"512", "1.802", "ok"}));
}

// Real input through the X server: a left click into the chart first, as a
// user's window manager would focus the window (Xvfb runs none); then the
// menu by Shift+F10 or by a right click, down past its first item to
// "Aufzeichnung beenden", chosen with Return.
TEST_F(RecordingProgramTest, TheContextMenuEndsTheRecordingByKeyboardOrMouse) {
    struct Way {
        const char* name;
        const char* opening;
    };
    const Way ways[] = {
        {"Shift+F10", "xdotool key shift+F10"},
        {"the menu key", "xdotool key Menu"},
        {"a right click", "xdotool click 3"},
    };
    for (const Way& way : ways) {
        std::remove(path.c_str());
        Program program({"--record", path, "--start"});
        ASSERT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
            << way.name << ": " << program.described();
        ASSERT_TRUE(pollUntil([&] { return rowCount() >= 2; })) << way.name << ": " << program.described();
        const std::string window = program.window();
        std::system(("xdotool windowfocus --sync " + window + " mousemove --window " + window +
                     " 150 150 sleep 0.2 click 1 sleep 0.3 && " + way.opening +
                     " && sleep 0.5 && xdotool key --delay 150 Down Down Return")
                        .c_str());
        ASSERT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; }, 10000))
            << way.name << ": " << program.title();
        const size_t ended = rowCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(rowCount(), ended) << way.name << ": rows after the recording ended";
        EXPECT_TRUE(program.running()) << way.name;
        rows();
    }
}

TEST_F(RecordingProgramTest, ASecondProgramIsRefusedTheFileTheFirstRecordsInto) {
    Program first({"--record", path, "--start"});
    ASSERT_TRUE(pollUntil([&] { return rowCount() >= 2; })) << first.described();
    Program second({"--record", path, "--start"});
    EXPECT_EQ(second.wait(), 2);
    EXPECT_EQ(second.errors(), "pegelblick: " + path + ": in use: another recording holds it\n");
    const size_t before = rowCount();
    EXPECT_TRUE(pollUntil([&] { return rowCount() >= before + 3; })) << "the first records on";
    first.kill9();
    rows();
}

// After a power cut the file ends inside a row; the next run cuts that
// line off, says so, and continues with complete lines.
TEST_F(RecordingProgramTest, AnIncompleteLastLineIsCutOffBeforeTheNextRunContinues) {
    const std::string earlier = HEADER + "\n2026-12-16T16:18:26.547+00:00,512,1.802,ok\n";
    const std::string cutShort = "2026-12-16T16:18:26.647+00:00,51";
    std::ofstream(path) << earlier << cutShort;
    Program program({"--record", path, "--start"});
    ASSERT_TRUE(pollUntil([&] { return rowCount() >= 4; })) << program.described();
    program.kill9();
    EXPECT_EQ(program.errors(), "pegelblick: " + path + ": cut off its incomplete last line (" +
                                    std::to_string(cutShort.size()) + " bytes) before continuing\n");
    EXPECT_EQ(fileContents(path).rfind(earlier, 0), 0u) << "the complete lines stay as they were";
    for (const CsvRecord& row : rows()) EXPECT_EQ(row[3], "ok") << row[0];
}

// The save dialog of "Aufzeichnen…", driven by keys as a user would: the
// context menu by Shift+F10, its first item, then the name typed into the
// dialog's name field.
class SaveDialogTest : public RecordingProgramTest {
protected:
    void SetUp() override {
        RecordingProgramTest::SetUp();
        // The dialog keeps its settings in memory instead of asking for a session bus.
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }

    // The first visible window of the program whose title matches `pattern`,
    // once there is one; empty after the time-out. (xdotool's own search by
    // name misses titles that have no Latin-1 form, such as "Aufzeichnen…".)
    static std::string windowTitled(const std::string& pattern, int timeoutMs = 15000) {
        const std::regex wanted(pattern);
        std::string found;
        pollUntil(
            [&] {
                std::istringstream windows(
                    commandOutput("for w in $(xdotool search --onlyvisible --class pegelblick 2>/dev/null); do "
                                  "printf '%s %s\\n' $w \"$(xdotool getwindowname $w 2>/dev/null)\"; done"));
                for (std::string line; std::getline(windows, line);) {
                    const size_t blank = line.find(' ');
                    if (blank != std::string::npos && std::regex_search(line.substr(blank + 1), wanted)) {
                        found = line.substr(0, blank);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Opens the context menu over the program's window and picks the item
    // `downs` steps down, by keys.
    static void chooseFromMenu(Program& program, int downs) {
        const std::string window = program.window();
        std::string keys;
        for (int i = 0; i < downs; ++i) keys += " Down";
        // The pointer moved without --sync: where it stands there already,
        // xdotool waits for a move that never comes.
        std::system(("xdotool windowfocus " + window + " sleep 0.3 mousemove --window " + window +
                     " 150 150 sleep 0.2 click 1 sleep 0.3 key shift+F10 sleep 0.8 key --delay 150" + keys + " Return")
                        .c_str());
    }

    // "Aufzeichnen…" from the menu; the save dialog's window, empty if none
    // came. On a loaded machine the menu can come up after the keys meant
    // for it: then they went nowhere, and the menu is opened once more.
    std::string openSaveDialog(Program& program) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            chooseFromMenu(program, 1);
            const std::string dialog = windowTitled("^Aufzeichnen", 8000);
            if (!dialog.empty()) return dialog;
            std::system("xdotool key Escape");
        }
        return "";
    }

    // Types `name` over the proposed one (nothing typed: the proposed one
    // stays) and presses Return, in the dialog `window`.
    static void answerDialog(const std::string& window, const std::string& name) {
        std::string command = "xdotool windowfocus " + window + " sleep 0.5";
        if (!name.empty()) command += " key ctrl+a type --delay 10 '" + name + "'";
        // Return in a command of its own: chained after `type`, xdotool's key goes nowhere.
        std::system((command + " && xdotool sleep 0.3 key Return").c_str());
    }
    static void pressKey(const std::string& window, const std::string& key) {
        std::system(("xdotool windowfocus " + window + " sleep 0.3 key " + key).c_str());
    }
};

// An earlier recording is continued once the user agrees to the question,
// which says so; its bytes stay, and no second header is written.
TEST_F(SaveDialogTest, AnEarlierRecordingIsContinuedAfterTheQuestionSaysSo) {
    const std::string earlier = HEADER + "\n2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    std::ofstream(path) << earlier;
    Program program({"--start"});
    ASSERT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; })) << program.described();
    const std::string dialog = openSaveDialog(program);
    ASSERT_FALSE(dialog.empty()) << "no save dialog; " << program.described();
    answerDialog(dialog, path);
    const std::string question = windowTitled("^Aufzeichnung fortsetzen$");
    ASSERT_FALSE(question.empty()) << "no question; " << program.described();
    EXPECT_EQ(fileContents(path), earlier) << "nothing written before the user agreed";
    pressKey(question, "Return");  // "Fortsetzen" is the default
    EXPECT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
        << program.described();
    ASSERT_TRUE(pollUntil([&] { return rowCount() >= 4; })) << fileContents(path);
    program.kill9();
    EXPECT_EQ(fileContents(path).rfind(earlier, 0), 0u);
    for (const CsvRecord& row : rows()) EXPECT_EQ(row[3], "ok");
    EXPECT_EQ(program.errors(), "");
}

// Any other file is refused and left byte for byte as it was; the dialog
// comes back saying why, and closing it leaves the window unrecording.
TEST_F(SaveDialogTest, AnyOtherFileIsRefusedAndTheDialogComesBackSayingWhy) {
    const std::string thesis = folder + "/thesis.csv";
    std::ofstream(thesis) << "Kapitel;Seiten\n1;34\n";
    const std::string held = folder + "/held.csv";
    Program holder({"--record", held});
    ASSERT_TRUE(pollUntil([&] { return fileContents(held) == HEADER + "\n"; })) << holder.described();
    struct Case {
        const char* name;
        std::string file, reason;
    };
    const Case cases[] = {
        {"a file that is no recording", thesis, "not a recording of this program"},
        {"a recording another program holds", held, "in use: another recording holds it"},
    };
    Program program({"--start"});
    ASSERT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; })) << program.described();
    for (const Case& c : cases) {
        struct stat before {};
        ASSERT_EQ(stat(c.file.c_str(), &before), 0);
        const std::string contents = fileContents(c.file);
        const std::string dialog = openSaveDialog(program);
        ASSERT_FALSE(dialog.empty()) << c.name << ": no save dialog; " << program.described();
        answerDialog(dialog, c.file);
        const std::string again = windowTitled("^Aufzeichnen.*Aufzeichnung nicht begonnen: .*" + c.reason);
        EXPECT_FALSE(again.empty()) << c.name << ": the dialog did not come back saying why; " << program.described();
        if (!again.empty()) pressKey(again, "Escape");
        EXPECT_TRUE(pollUntil([&] { return windowTitled("^Aufzeichnen", 100).empty(); }, 10000)) << c.name;
        EXPECT_EQ(program.title(), "Pegelblick") << c.name;
        struct stat after {};
        ASSERT_EQ(stat(c.file.c_str(), &after), 0);
        EXPECT_EQ(fileContents(c.file), contents) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
    }
    // Standard error is drained by a thread of the test: under load it may lag behind the dialog.
    pollUntil([&] { return program.errors().find(held) != std::string::npos; }, 5000);
    EXPECT_EQ(program.errors(), "pegelblick: " + thesis +
                                    ": not a recording of this program (its first line is not time,raw,volts,state)\n"
                                    "pegelblick: " +
                                    held + ": in use: another recording holds it\n");
    EXPECT_TRUE(program.running());
}

// The dialog opens in the user's documents folder (XDG) with a dated name,
// not in the program's working folder; later in the folder last used, also
// by --record; a name typed without an extension gets ".csv".
TEST_F(SaveDialogTest, TheDialogOpensInTheDocumentsFolderThenInTheLastUsedWithADatedName) {
    const std::string home = folder + "/home", documents = home + "/Dokumente";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(documents.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/.config").c_str(), 0700), 0);
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    const std::string dated = documents + "/pegelblick-" + today + ".csv";
    {
        Program program({"--start"}, 0, "/");
        ASSERT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; })) << program.described();
        std::string dialog = openSaveDialog(program);
        ASSERT_FALSE(dialog.empty()) << program.described();
        answerDialog(dialog, "");
        EXPECT_TRUE(pollUntil([&] { return fileContents(dated).size() > HEADER.size(); }))
            << dated << " not recorded; " << program.described();
        dialog = openSaveDialog(program);
        ASSERT_FALSE(dialog.empty()) << program.described();
        answerDialog(dialog, "zweite");
        EXPECT_TRUE(pollUntil([&] { return fileContents(documents + "/zweite.csv").size() > HEADER.size(); }))
            << "the last folder and the extension; " << program.described();
        EXPECT_EQ(program.errors(), "");
    }
    const std::string recordings = folder + "/messungen";
    ASSERT_EQ(mkdir(recordings.c_str(), 0700), 0);
    Program program({"--record", recordings + "/erste.csv", "--start"}, 0, "/");
    ASSERT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "erste.csv"; }))
        << program.described();
    const std::string dialog = openSaveDialog(program);
    ASSERT_FALSE(dialog.empty()) << program.described();
    answerDialog(dialog, "zweite");
    EXPECT_TRUE(pollUntil([&] { return fileContents(recordings + "/zweite.csv").size() > HEADER.size(); }))
        << "the folder of --record; " << program.described();
    EXPECT_EQ(std::system(("test -e '/zweite.csv' || test -e '" + folder + "/zweite.csv'").c_str()) == 0, false)
        << "a file landed in a working folder";
}

// A recording that fails, mid-run or as it starts from the menu, is shown by
// the desktop's notification server, besides the line on standard error.
TEST_F(SaveDialogTest, AFailedRecordingIsShownByTheDesktopsNotification) {
    PrivateSessionBus bus;
    NotificationServer server;
    ASSERT_TRUE(server.ready()) << "dunst did not come up on the private bus";
    std::ofstream(path) << HEADER << "\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    Program program({"--record", path, "--start"}, HEADER.size() + 1 + 3 * row.size() + row.size() / 2);
    ASSERT_TRUE(pollUntil([&] { return !program.errors().empty(); })) << fileContents(path);
    EXPECT_TRUE(pollUntil([&] { return server.shown().find("File too large") != std::string::npos; }, 10000));
    std::string shown = server.shown();
    EXPECT_NE(shown.find("Aufzeichnung beendet"), std::string::npos) << shown;
    EXPECT_NE(shown.find(path + ": File too large"), std::string::npos) << shown;
    EXPECT_TRUE(program.running());
    EXPECT_EQ(rows().size(), 3u);

    const std::string dialog = openSaveDialog(program);
    ASSERT_FALSE(dialog.empty()) << program.described();
    answerDialog(dialog, "/proc/pegelblick.csv");
    EXPECT_TRUE(pollUntil([&] { return server.shown().find("/proc/pegelblick.csv") != std::string::npos; }, 10000));
    shown = server.shown();
    EXPECT_NE(shown.find("Aufzeichnung nicht begonnen"), std::string::npos) << shown;
    const std::string again = windowTitled("^Aufzeichnen.*nicht begonnen");
    EXPECT_FALSE(again.empty()) << program.described();
    if (!again.empty()) pressKey(again, "Escape");
    EXPECT_TRUE(program.running());
}

// In the user's language the system's reason keeps its characters, in the
// notification as on standard error.
TEST_F(SaveDialogTest, TheNotificationGivesTheReasonInTheUsersLanguageWithItsCharacters) {
    PrivateSessionBus bus;
    NotificationServer server;
    ASSERT_TRUE(server.ready()) << "dunst did not come up on the private bus";
    std::ofstream(path) << HEADER << "\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    Program program({"--record", path, "--start"}, HEADER.size() + 1 + row.size() / 2, "",
                    {"LC_ALL=de_DE.UTF-8", "LANGUAGE="});
    ASSERT_TRUE(pollUntil([&] { return !program.errors().empty(); })) << fileContents(path);
    // glibc's German for EFBIG.
    const std::string reason = "Die Datei ist zu groß";
    EXPECT_TRUE(pollUntil([&] { return server.shown().find(reason) != std::string::npos; }, 10000)) << server.shown();
    EXPECT_NE(program.errors().find(reason), std::string::npos) << program.errors();
}

TEST_F(RecordingProgramTest, HelpListsTheNewSwitches) {
    Program program({"--help"});
    program.wait();
    const std::string usage = program.output() + program.errors();
    for (const char* expected : {"--record", "--start", "--verbose", "show this help message"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << " missing from: " << usage;
}

}  // namespace
