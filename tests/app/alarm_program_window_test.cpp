// The alarm's switches of the window program, run as a child on the test's
// display with its board simulated through SIM_BOARD_FILE: --help lists
// them, a wrong one ends the program with one line before any window opens
// or any file is touched, and a trip and a clear each give their line on
// standard error, the desktop's notification (read back from a real
// notification server) and a run of the alarm command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "board_file.h"
#include "csv_reader.h"
#include "notification_server.h"
#include "poll_until.h"
#include "private_session_bus.h"
#include "temporary_folder.h"
#include "text_lines.h"
#include "window_program.h"
#include "x_screen.h"

namespace {

const std::string ALARM = "pegelblick: alarm ";

class AlarmProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty());
        folder = temporary.path();
        setenv("SIM_BOARD_FILE", board.path().c_str(), 1);
        // No quantity saved by an earlier run: this test's own configuration.
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    static std::vector<std::string> alarmLines(const std::string& errors) {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(errors))
            if (line.rfind(ALARM, 0) == 0) lines.push_back(line);
        return lines;
    }

    TemporaryFolder temporary{"alarm-window-program"};
    std::string folder;
    BoardFile board{temporary.path() + "/board"};
};

TEST_F(AlarmProgramWindowTest, HelpListsTheAlarmSwitches) {
    Program program({"--help"});
    program.wait();
    const std::string usage = program.output() + program.errors();
    for (const char* expected :
         {"--alarm-above=<str>", "rises above this", "--alarm-below=<str>", "--alarm-hysteresis=<str>",
          "--alarm-delay=<str>", "--alarm-fault=<str>", "--alarm-command=<str>", "PEGELBLICK_ALARM"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << " missing from: " << usage;
}

TEST_F(AlarmProgramWindowTest, AWrongAlarmSwitchEndsTheProgramWithOneLineAndNoWindow) {
    const std::string file = folder + "/tank.quantity";
    std::ofstream(file) << "name=Pegel\nunit=cm\npoint=0:0\npoint=3.6:100\nalarm_above=40\nalarm_below=50\n";
    const std::string text = folder + "/not-a-program.txt";
    std::ofstream(text) << "echo\n";
    // Named with --record: a fault ends the program before the recording is made.
    const std::string recording = folder + "/never.csv";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--alarm-above=zwei"}, "pegelblick: --alarm-above: not a finite number with a decimal point: \"zwei\"\n"},
        {{"--alarm-above=2", "--alarm-above", "3"}, "pegelblick: --alarm-above: given more than once\n"},
        {{"--alarm-above=2", "--alarm-below=2.5"},
         "pegelblick: --alarm-below (2.5) must be less than --alarm-above (2)\n"},
        {{"--alarm-delay=5"}, "pegelblick: --alarm-delay needs --alarm-above or --alarm-below\n"},
        {{"--alarm-fault=86401"}, "pegelblick: --alarm-fault: seconds from 0 to 86400, not \"86401\"\n"},
        {{"--alarm-command=" + text},
         "pegelblick: --alarm-command needs --alarm-above, --alarm-below or --alarm-fault\n"},
        {{"--alarm-fault=5", "--alarm-command=" + text},
         "pegelblick: --alarm-command: " + text + ": may not be run (Permission denied)\n"},
        {{"--quantity-file=" + file},
         "pegelblick: " + file + ": alarm_below (50) must be less than alarm_above (40)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--record=" + recording);
        Program program(arguments);
        EXPECT_EQ(program.wait(), 2) << c.line;
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_EQ(program.window(), "") << "a window was left";
        EXPECT_FALSE(std::filesystem::exists(recording)) << c.line << ": the recording was made";
    }
    Program viewing({"--view=" + recording, "--alarm-above=2"});
    EXPECT_EQ(viewing.wait(), 2);
    EXPECT_EQ(viewing.errors(), "pegelblick: --view cannot be combined with --alarm-above\n");
}

// Above the limit and back: one line each on standard error, a notification
// each on the desktop, and the command run for each with the change in its
// environment; the window runs on throughout.
TEST_F(AlarmProgramWindowTest, ATripAndAClearAreSaidNotifiedAndRunTheCommand) {
    PrivateSessionBus bus;
    NotificationServer server;
    ASSERT_TRUE(server.ready()) << "dunst did not come up on the private bus";
    const std::string events = folder + "/events";
    const std::string command = folder + "/notify";
    std::ofstream(command)
        << "#!/bin/sh\necho \"$PEGELBLICK_ALARM|$PEGELBLICK_VALUE|$PEGELBLICK_LIMIT|$PEGELBLICK_UNIT\" "
           ">>'"
        << events << "'\n";
    chmod(command.c_str(), 0755);

    // 512 is 1.802 V, 700 is 2.463 V.
    board.plug("1 512");
    Program program({"--alarm-above=2", "--alarm-command=" + command, "--start"});
    ASSERT_TRUE(pollUntil([&] { return !program.title().empty(); }, 20000)) << program.described();
    board.plug("1 700");
    ASSERT_TRUE(pollUntil([&] { return alarmLines(program.errors()).size() == 1; }, 10000)) << program.described();
    board.plug("1 512");
    ASSERT_TRUE(pollUntil([&] { return alarmLines(program.errors()).size() == 2; }, 10000)) << program.described();
    ASSERT_TRUE(pollUntil([&] { return linesOf(fileContents(events)).size() == 2; }, 10000)) << fileContents(events);
    EXPECT_TRUE(program.running());

    const std::vector<std::string> lines = alarmLines(program.errors());
    EXPECT_EQ(lines[0], ALARM + "high: 2.463 V above 2.000 V");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(ALARM + "cleared after [0-9.]+ s, worst 2\\.463 V"))) << lines[1];
    EXPECT_EQ(linesOf(fileContents(events)), (std::vector<std::string>{"high|2.463|2.000|V", "normal|1.802|2.000|V"}));

    std::string shown;
    EXPECT_TRUE(pollUntil(
        [&] {
            shown = server.shown();
            return shown.find("Wieder im Bereich") != std::string::npos;
        },
        10000))
        << shown;
    EXPECT_NE(shown.find("Grenzwert \xC3\xBC"
                         "berschritten"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("2.463 V \xC3\xBC"
                         "ber 2.000 V"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("nach [0-9.]+ s, H\xC3\xB6"
                                                    "chstwert 2\\.463 V")))
        << shown;
    // The trip stays on the screen until dismissed (a timeout of 0); the clear goes by itself.
    std::map<std::string, long long> timeouts;
    const nlohmann::json history = nlohmann::json::parse(shown, nullptr, false);
    ASSERT_FALSE(history.is_discarded()) << shown;
    for (const nlohmann::json& notification : history["data"][0])
        timeouts[notification["summary"]["data"].get<std::string>()] = notification["timeout"]["data"].get<long long>();
    EXPECT_EQ(timeouts["Grenzwert \xC3\xBC"
                       "berschritten"],
              0)
        << shown;
    EXPECT_GT(timeouts["Wieder im Bereich"], 0) << shown;
    EXPECT_TRUE(pollUntil([&] { return xAskToCloseWindowTitled(program.title()); }, 5000)) << program.described();
    EXPECT_EQ(program.wait(), 0) << program.described();
}

// The limits a quantity file keeps apply in the window, in the file's quantity.
TEST_F(AlarmProgramWindowTest, TheLimitsOfAQuantityFileApply) {
    const std::string file = folder + "/tank.quantity";
    std::ofstream(file) << "name=Pegel\nunit=cm\ndecimals=1\npoint=0:0\npoint=3.6:360\nalarm_above=200\n";
    // 700 is 2.463 V: 246.3 cm.
    board.plug("1 700");
    Program program({"--quantity-file=" + file, "--start"});
    ASSERT_TRUE(pollUntil([&] { return !alarmLines(program.errors()).empty(); }, 20000)) << program.described();
    EXPECT_EQ(alarmLines(program.errors()), std::vector<std::string>{ALARM + "high: 246.3 cm above 200.0 cm"});
    EXPECT_TRUE(pollUntil([&] { return xAskToCloseWindowTitled(program.title()); }, 5000)) << program.described();
    EXPECT_EQ(program.wait(), 0) << program.described();
}

}  // namespace
