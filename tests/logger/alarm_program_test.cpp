// pegelblick-logger's alarms as a whole program against the simulated board:
// one line on standard error at each change, at the tick that made it, the
// command started with the change in its environment, the journal's
// priority, and the switches that make no sense refused before any file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "board_file.h"
#include "child_program.h"
#include "csv_reader.h"
#include "poll_until.h"
#include "refused_switches.h"
#include "temporary_folder.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;

// A level sensor: 0 cm at 0.5 V, 40 cm at 1.5 V, 120 cm at 3.1 V. The board's
// 512 is 55.09 cm, 1023 is 145.00 cm, 100 is -5.92 cm.
const std::vector<std::string> LEVEL_SWITCHES = {"--quantity=Füllstand", "--unit=cm",
                                                 "--calibration=0.5:0,1.5:40,3.1:120", "--decimals=2"};
const std::string ALARM = "pegelblick-logger: alarm ";

class AlarmProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty()) << "no temporary folder";
        folder = temporary.path();
        path = folder + "/messung.csv";
    }

    ChildLaunch logger(const std::vector<std::string>& arguments) const {
        return board.launch(PEGELBLICK_LOGGER, arguments);
    }

    // An executable shell script in the folder.
    std::string script(const std::string& name, const std::string& body) const {
        const std::string file = folder + "/" + name;
        std::ofstream(file) << "#!/bin/sh\n" << body;
        chmod(file.c_str(), 0755);
        return file;
    }

    // The rows of the recording after its header, the time first.
    std::vector<CsvRecord> rows() const {
        std::vector<CsvRecord> records = parseCsv(fileContents(path)).records;
        if (!records.empty()) records.erase(records.begin());
        return records;
    }

    // The time of the first row after `from` whose raw value is `raw` ("" for no reading).
    std::string firstTimeOf(const std::string& raw, size_t from = 0) const {
        const std::vector<CsvRecord> all = rows();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].size() > 1 && all[i][1] == raw) return all[i][0];
        return "(none)";
    }

    size_t indexOf(const std::string& time) const {
        const std::vector<CsvRecord> all = rows();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i][0] == time) return i;
        return all.size();
    }

    static std::vector<std::string> alarmLines(const std::string& errors) {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(errors))
            if (line.find(ALARM) != std::string::npos) lines.push_back(line);
        return lines;
    }

    TemporaryFolder temporary{"alarm-program-test"};
    BoardFile board{temporary.path() + "/board"};
    std::string folder, path;
};

// High, a fault with the board pulled, straight into low when it is back,
// cleared: each change once on standard error and once to the command, whose
// time is that of the row that made it; the rows stay as they were.
TEST_F(AlarmProgramTest, EachChangeGivesOneLineAndRunsTheCommandWithTheChangeAtTheTickThatMadeIt) {
    const std::string events = folder + "/events";
    const std::string command = script("notify",
                                       "echo \"said by the command: $PEGELBLICK_ALARM\"\n"
                                       "echo \"$PEGELBLICK_ALARM|$PEGELBLICK_VALUE|$PEGELBLICK_LIMIT|$PEGELBLICK_TIME|"
                                       "$PEGELBLICK_UNIT\" >>'" +
                                           events + "'\n");
    std::vector<std::string> arguments = LEVEL_SWITCHES;
    arguments.insert(arguments.end(), {"--alarm-above=100", "--alarm-below", "10", "--alarm-hysteresis=5",
                                       "--alarm-fault=1", "--alarm-command=" + command, "--record", path});
    board.plug("1 512");
    ChildProgram program(logger(arguments));
    const auto reached = [&](const std::string& text) {
        return pollUntil([&] { return program.errors().find(ALARM + text) != std::string::npos; }, 10000);
    };
    ASSERT_TRUE(pollUntil([&] { return rows().size() >= 3; }, 10000)) << program.errors();
    EXPECT_EQ(alarmLines(program.errors()), std::vector<std::string>{}) << "an alarm inside the limits";
    board.plug("1 1023");
    ASSERT_TRUE(reached("high")) << program.errors();
    board.plug("0");
    ASSERT_TRUE(reached("fault")) << program.errors();
    board.plug("1 100");
    ASSERT_TRUE(reached("low")) << program.errors();
    board.plug("1 512");
    ASSERT_TRUE(reached("cleared")) << program.errors();
    ASSERT_TRUE(pollUntil([&] { return linesOf(fileContents(events)).size() >= 4; }, 10000)) << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();
    EXPECT_EQ(program.output(), "") << "rows go into the file only";

    const std::vector<std::string> lines = alarmLines(program.errors());
    ASSERT_EQ(lines.size(), 4u) << program.errors();
    EXPECT_EQ(lines[0], ALARM + "high: 145.00 cm above 100.00 cm");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(ALARM + "fault: no reading for 1\\.[0-9] s"))) << lines[1];
    EXPECT_EQ(lines[2], ALARM + "low: -5.92 cm below 10.00 cm");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(ALARM + "cleared after [0-9.]+ s, worst -5\\.92 cm")))
        << lines[3];
    for (const char* state : {"high", "fault", "low", "normal"})
        EXPECT_NE(program.errors().find(std::string("said by the command: ") + state + "\n"), std::string::npos)
            << "the command's output goes to standard error: " << state;

    // Each at the tick that made it: the first 1023, the first 100 and the first 512 after it.
    const std::vector<std::string> told = linesOf(fileContents(events));
    ASSERT_EQ(told.size(), 4u) << fileContents(events);
    const std::string high = firstTimeOf("1023"), low = firstTimeOf("100");
    EXPECT_EQ(told[0], "high|145.00|100.00|" + high + "|cm");
    EXPECT_EQ(told[2], "low|-5.92|10.00|" + low + "|cm");
    EXPECT_EQ(told[3], "normal|55.09|10.00|" + firstTimeOf("512", indexOf(low)) + "|cm");
    ASSERT_EQ(told[1].substr(0, 8), "fault|||") << told[1];
    const std::string faultTime = told[1].substr(8, told[1].size() - 11);
    EXPECT_EQ(told[1].substr(told[1].size() - 3), "|cm");
    ASSERT_LT(indexOf(faultTime), rows().size()) << "no row at the fault's time " << faultTime;
    EXPECT_EQ(rows()[indexOf(faultTime)][3], "no-board");
    for (const CsvRecord& row : rows()) EXPECT_EQ(row.size(), 5u) << "the rows' columns are as without alarms";
}

// Under systemd, standard error is the journal (JOURNAL_STREAM names it):
// an alarm's line carries the warning priority, the other lines stay as they were.
TEST_F(AlarmProgramTest, AnAlarmLineCarriesTheJournalsWarningPriorityWhenStandardErrorIsTheJournal) {
    struct Case {
        const char* name;
        std::string stream;  // the shell's words for JOURNAL_STREAM
        std::string prefix;
    };
    const Case cases[] = {
        {"standard error is the journal", "$(stat -L -c %d:%i /proc/self/fd/2)", "<4>"},
        {"the journal is elsewhere (a child's own standard error)", "1:2", ""},
    };
    board.plug("1 1023");
    for (const Case& c : cases) {
        // The shell looks at the pipe the logger's standard error will be, then becomes the logger.
        ChildLaunch launch = logger({});
        launch.command = {"/bin/sh", "-c", "JOURNAL_STREAM=" + c.stream + " exec \"$0\" --alarm-above=3 >/dev/null",
                          PEGELBLICK_LOGGER};
        ChildProgram program(launch);
        ASSERT_TRUE(pollUntil([&] { return program.errors().find("alarm high") != std::string::npos; }, 10000))
            << c.name << program.errors();
        program.signal(SIGTERM);
        ASSERT_EQ(program.waitWithin(5s), 0) << c.name << program.errors();
        EXPECT_EQ(program.errors(), "Olimexino-Board gefunden !\n" + c.prefix + ALARM + "high: 3.600 V above 3.000 V\n")
            << c.name;
    }
}

// Each fault ends the logger before the board is looked for or a file made.
TEST_F(AlarmProgramTest, LimitsThatMakeNoSenseEndTheLoggerWithOneLineAndStatusTwoBeforeAnyFileIsMade) {
    const std::string notify = script("notify", "exit 0\n");
    const std::string plain = folder + "/plain";
    std::ofstream(plain) << "exit 0\n";
    const std::string commandInFile = folder + "/command.quantity";
    std::ofstream(commandInFile) << "name=Pegel\npoint=0:0\npoint=1:1\nalarm_above=0.5\nalarm_command=" << notify
                                 << "\n";
    const std::string crossedInFile = folder + "/crossed.quantity";
    std::ofstream(crossedInFile) << "name=Pegel\npoint=0:0\npoint=1:1\nalarm_above=0.5\nalarm_below=0.7\n";
    const std::vector<RefusedSwitches> cases = {
        {"below over above",
         {"--alarm-above=40", "--alarm-below=50"},
         "--alarm-below (50) must be less than --alarm-above (40)"},
        {"a negative hysteresis",
         {"--alarm-above=40", "--alarm-hysteresis=-1"},
         "--alarm-hysteresis: a number of 0 or more with a decimal point, not \"-1\""},
        {"clear thresholds that meet",
         {"--alarm-above=40", "--alarm-below=0", "--alarm-hysteresis=20"},
         "--alarm-hysteresis (20) must be less than half the distance between the limits (0 and 40)"},
        {"a negative delay",
         {"--alarm-above=40", "--alarm-delay=-1"},
         "--alarm-delay: seconds from 0 to 86400, not \"-1\""},
        {"a fault time that is no number",
         {"--alarm-fault=nan"},
         "--alarm-fault: seconds from 0 to 86400, not \"nan\""},
        {"a decimal comma", {"--alarm-above=4,5"}, "--alarm-above: not a finite number with a decimal point: \"4,5\""},
        {"given twice", {"--alarm-above=1", "--alarm-above", "2"}, "--alarm-above: given more than once"},
        {"a program that is not there",
         {"--alarm-above=1", "--alarm-command=" + folder + "/missing"},
         "--alarm-command: " + folder + "/missing: No such file or directory"},
        {"a file that may not be run",
         {"--alarm-above=1", "--alarm-command=" + plain},
         "--alarm-command: " + plain + ": may not be run (Permission denied)"},
        {"a command without an alarm",
         {"--alarm-command=" + notify},
         "--alarm-command needs --alarm-above, --alarm-below or --alarm-fault"},
        {"a command in a quantity file",
         {"--quantity-file=" + commandInFile},
         commandInFile + ":5: alarm_command: a program to run is given by --alarm-command only, never by a file"},
        {"a quantity file's crossed limits",
         {"--quantity-file=" + crossedInFile},
         crossedInFile + ": alarm_below (0.7) must be less than alarm_above (0.5)"},
    };
    expectEachRefusedBeforeAnyFile(cases, path,
                                   [&](const std::vector<std::string>& arguments) { return logger(arguments); });
}

}  // namespace
