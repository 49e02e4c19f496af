// `pegelblick --view FILE` as a user starts it: only the recording's history
// window, and the program ends with it; a file that is no recording ends
// the program with one line and no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_window.h"
#include "poll_until.h"
#include "window_program.h"
#include "x_screen.h"

namespace {

const std::string FIXTURES = HISTORY_FIXTURES;

TEST(HistoryProgramTest, TheViewSwitchShowsOnlyTheRecordingsHistoryAndEndsWithIt) {
    // Both spellings of the switch are run, the file as an argument of its own and joined on with
    // an equals sign.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--view", FIXTURES + "/mixed_states.csv"},
          std::vector<std::string>{"--view=" + FIXTURES + "/crlf.csv"},
          // Recorded with a quantity's column.
          std::vector<std::string>{"--view", FIXTURES + "/quantity.csv"}}) {
        // The last argument ends with the path in either spelling, so what follows its last slash
        // is the file's name: "--view=" + FIXTURES + "/crlf.csv" gives "crlf.csv".
        const std::string name = arguments.back().substr(arguments.back().rfind('/') + 1);
        const std::string title = historyTitleOf(name);
        Program program(arguments);
        ASSERT_TRUE(pollUntil([&] { return program.title() == title; }, 20000)) << program.described();
        // Searched only once the history's title has been seen, as an empty result before that
        // could just mean a slow start. The anchors ^ and $ keep longer titles that contain the
        // name from matching.
        EXPECT_EQ(commandOutput("xdotool search --onlyvisible --name '^Pegelblick$' 2>/dev/null"), "")
            << "a main window too";
        // Closing this window is all the test does to end the program, so the exit code 0 below
        // shows that it ended with its window.
        ASSERT_TRUE(xAskToCloseWindowTitled(title)) << program.described();
        EXPECT_EQ(program.wait(), 0) << program.described();
        EXPECT_EQ(program.errors(), "");
        EXPECT_EQ(program.output(), "");
    }
}

TEST(HistoryProgramTest, AFileThatIsNoRecordingEndsTheProgramWithOneLineAndNoWindow) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // Starts at the colon because each case puts its own path in front, and ends in a newline
    // because errors() is compared whole.
    const std::string notARecording =
        ": not a recording of this program (its first line is not time,raw,volts,state)\n";
    // The last case names a recording that the test above opens, so only the added --start can be
    // the reason for its refusal.
    const Case cases[] = {
        {{"--view", FIXTURES + "/foreign.csv"}, "pegelblick: " + FIXTURES + "/foreign.csv" + notARecording},
        {{"--view=" + FIXTURES + "/empty.csv"}, "pegelblick: " + FIXTURES + "/empty.csv" + notARecording},
        {{"--view", FIXTURES + "/missing.csv"},
         "pegelblick: " + FIXTURES + "/missing.csv: No such file or directory\n"},
        {{"--view", FIXTURES}, "pegelblick: " + FIXTURES + ": Is a directory\n"},
        {{"--view", FIXTURES + "/crlf.csv", "--start"}, "pegelblick: --view cannot be combined with --start\n"},
    };
    for (const Case& c : cases) {
        Program program(c.arguments);
        EXPECT_EQ(program.wait(), 2) << c.line;
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_EQ(program.window(), "") << "a window was left";
    }
}

}  // namespace
