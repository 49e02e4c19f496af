// The quantity switches of the window program, run as a child on the test's
// display with its board simulated: --help lists them, and a wrong one ends
// the program with one line before any window opens or any file is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temporary_folder.h"
#include "window_program.h"

namespace {

class QuantityProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty());
        boardFile = temporary.path() + "/board";
        std::ofstream(boardFile) << "1 512\n";
        setenv("SIM_BOARD_FILE", boardFile.c_str(), 1);
    }
    TemporaryFolder temporary{"quantity-window-program"};
    std::string boardFile;
};

TEST_F(QuantityProgramWindowTest, HelpListsTheQuantitySwitches) {
    Program program({"--help"});
    program.wait();
    const std::string usage = program.output() + program.errors();
    for (const char* expected :
         {"--quantity=<str>", "the quantity shown beside volts and raw", "--unit=<str>", "--calibration=<str>",
          "two or more points VOLTS:VALUE, volts increasing", "--decimals=<str>", "decimals of the quantity (0-6",
          "--quantity-file=<str>", "switches beside it win"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << " missing from: " << usage;
}

TEST_F(QuantityProgramWindowTest, AWrongQuantitySwitchEndsTheProgramWithOneLineAndNoWindow) {
    const std::string file = temporary.path() + "/tank.quantity";
    std::ofstream(file) << "# tank 2\nname=F\xC3\xBCllstand\nunit=cm\npoint=0:0\npoint=3.6:zwei\n";
    // Named with --record: a fault ends the program before the recording is made.
    const std::string recording = temporary.path() + "/never.csv";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--quantity=Level", "--calibration=1:0,0.5:10"},
         "pegelblick: --calibration: the volts must increase from point to point (0.5 after 1)\n"},
        {{"--quantity=Level", "--calibration=0:0,3.6:100", "--unit=cm", "--unit", "mm"},
         "pegelblick: --unit: given more than once\n"},
        {{"--unit=cm"}, "pegelblick: --unit needs --quantity\n"},
        {{"--quantity-file=" + file},
         "pegelblick: " + file + ":5: point: not a finite number with a decimal point: \"3.6:zwei\"\n"},
        {{"--view=" + recording, "--quantity=Level"}, "pegelblick: --view cannot be combined with --quantity\n"},
    };
    for (const Case& c : cases) {
        Program program([&] {
            std::vector<std::string> arguments = c.arguments;
            arguments.push_back("--record=" + recording);
            return arguments;
        }());
        EXPECT_EQ(program.wait(), 2) << c.line;
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_EQ(program.window(), "") << "a window was left";
        EXPECT_FALSE(std::filesystem::exists(recording)) << c.line << ": the recording was made";
    }
}

}  // namespace
