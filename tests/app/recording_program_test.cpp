// Recording with the real program binary as a child on the test's display,
// its board simulated through SIM_BOARD_FILE: files it refuses, a run killed
// mid-write, a recording continued, a full file and the window's title and
// context menu operated from outside with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "csv_reader.h"
#include "poll_until.h"
#include "temporary_folder.h"

namespace {

const std::string HEADER = "time,raw,volts,state";
const std::string RECORDING_TITLE_PREFIX = "Pegelblick \xE2\x80\x93 Aufzeichnung: ";

std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The program as a child with the given arguments; standard output and error go to files.
class Program {
public:
    Program(const std::string& folder, const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0)
        : out_(folder + "/stdout"), err_(folder + "/stderr") {
        pid_ = fork();
        if (pid_ != 0) return;
        if (fileSizeLimit) {
            // Writes beyond the limit then fail with EFBIG instead of killing the program.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!freopen(out_.c_str(), "w", stdout) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> argv{const_cast<char*>(PEGELBLICK_PROGRAM)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(PEGELBLICK_PROGRAM, argv.data());
        _exit(127);
    }
    ~Program() {
        if (running()) kill(pid_, SIGKILL);
        wait(1000);
    }

    bool running() {
        if (exited_) return false;
        return waitpid(pid_, &status_, WNOHANG) == 0 || !(exited_ = true);
    }
    // The exit status once the program ended, -1 if it did not within the time.
    int wait(int timeoutMs = 30000) {
        if (!pollUntil([&] { return !running(); }, timeoutMs)) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void kill9() {
        kill(pid_, SIGKILL);
        wait();
    }
    std::string errors() const { return fileContents(err_); }
    // For a failure message: the window's title, whether the program still
    // runs, and what it said on standard error.
    std::string described() {
        return "title '" + title() + "', " + (running() ? "running" : "ended") + ", standard error: '" + errors() + "'";
    }
    std::string output() const { return fileContents(out_); }

    // The title of the program's window, empty while it has none.
    std::string title() const {
        const std::string window = commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                                 " --name Pegelblick 2>/dev/null | head -n 1");
        return window.empty() ? "" : commandOutput("xdotool getwindowname " + window + " 2>/dev/null");
    }
    std::string window() const {
        return commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                             " --name Pegelblick 2>/dev/null | head -n 1");
    }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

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
    };
    std::ofstream(folder + "/foreign.csv") << "Datum;Wert\r\n16.12.2026;1,8\r\n";
    std::ofstream(folder + "/plain.txt") << "text";
    const Case cases[] = {
        {"a foreign file", folder + "/foreign.csv", "not a recording"},
        {"a missing folder", folder + "/missing/messung.csv", "No such file or directory"},
        {"a folder", folder, "Is a directory"},
        {"below a plain file", folder + "/plain.txt/messung.csv", "Not a directory"},
        {"a device", "/dev/full", "not a regular file"},
    };
    for (const Case& c : cases) {
        struct stat before {};
        const bool existed = stat(c.file.c_str(), &before) == 0;
        const std::string contents = existed && S_ISREG(before.st_mode) ? fileContents(c.file) : "";
        for (const char* form : {"separate", "joined"}) {
            Program program(folder, form[0] == 's' ? std::vector<std::string>{"--record", c.file, "--start"}
                                                   : std::vector<std::string>{"--start", "--record=" + c.file});
            EXPECT_EQ(program.wait(), 2) << c.name;
            const std::string errors = program.errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
            EXPECT_NE(errors.find(c.file + ": "), std::string::npos) << c.name << ": " << errors;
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
        Program program(folder, {"--record", path, "--start"});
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
        Program program(folder, {"--record=" + path, "--start"});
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
    Program program(folder, {"--record", path});
    ASSERT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
        << program.described();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(fileContents(path), HEADER + "\n");
    EXPECT_TRUE(program.running());
}

TEST_F(RecordingProgramTest, AFullFileEndsTheRecordingWithOneReportWhileTheProgramRunsOn) {
    std::ofstream(path) << HEADER << "\n";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";
    const size_t limit = HEADER.size() + 1 + 5 * row.size() + row.size() / 2;
    Program program(folder, {"--record", path, "--start"}, limit);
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
        Program program(folder, {"--record", path, "--start"});
        ASSERT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
            << way.name << ": " << program.described();
        ASSERT_TRUE(pollUntil([&] { return rowCount() >= 2; })) << way.name << ": " << program.described();
        const std::string window = program.window();
        std::system(("xdotool windowfocus --sync " + window + " mousemove --sync --window " + window +
                     " 150 150 click 1 sleep 0.3 && " + way.opening +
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

// "Aufzeichnen…" through the toolkit's save dialog: the path typed into its
// name field, Return, and Return once more to the toolkit's question whether
// to replace the existing file, which then starts anew.
TEST_F(RecordingProgramTest, RecordingFromTheMenuReplacesAFileOnceTheUserAgrees) {
    std::ofstream(path) << "alte,daten\n1,2\n";
    // The dialog keeps its settings in memory instead of asking for a session bus.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    Program program(folder, {"--start"});
    ASSERT_TRUE(pollUntil([&] { return program.title() == "Pegelblick"; })) << program.title();
    const std::string window = program.window();
    std::system(("xdotool windowfocus --sync " + window + " mousemove --sync --window " + window +
                 " 150 150 click 1 sleep 0.3 key shift+F10 sleep 0.5 key --delay 150 Down Return sleep 2 "
                 "key ctrl+a type --delay 10 '" +
                 path + "'")
                    .c_str());
    std::system("xdotool sleep 0.5 key Return sleep 1 key Return");
    EXPECT_TRUE(pollUntil([&] { return program.title() == RECORDING_TITLE_PREFIX + "messung.csv"; }))
        << program.described();
    ASSERT_TRUE(pollUntil([&] { return rowCount() >= 3; })) << fileContents(path);
    program.kill9();
    for (const CsvRecord& row : rows()) EXPECT_EQ(row[3], "ok");
}

TEST_F(RecordingProgramTest, HelpListsTheNewSwitches) {
    Program program(folder, {"--help"});
    program.wait();
    const std::string usage = program.output() + program.errors();
    for (const char* expected : {"--record", "--start", "--verbose", "show this help message"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << " missing from: " << usage;
}

}  // namespace
