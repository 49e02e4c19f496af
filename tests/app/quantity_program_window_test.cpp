// The quantity switches of the window program, run as a child on the test's
// display with its board simulated: --help lists them, and a wrong one ends
// the program with one line before any window opens or any file is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "poll_until.h"
#include "temporary_folder.h"
#include "text_lines.h"
#include "window_program.h"
#include "x_screen.h"

namespace {

class QuantityProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty());
        boardFile = temporary.path() + "/board";
        std::ofstream(boardFile) << "1 512\n";
        setenv("SIM_BOARD_FILE", boardFile.c_str(), 1);
        // The user's configuration, where the window keeps its quantity: this test's own.
        configFolder = temporary.path() + "/config";
        setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // Starts the program recording into `file` at once; its rows once there are a few, after it closed.
    std::vector<std::string> recordedRows(const std::vector<std::string>& switches, const std::string& file,
                                          std::string* errors = nullptr) {
        std::vector<std::string> arguments = switches;
        arguments.insert(arguments.end(), {"--record=" + file, "--start"});
        Program program(arguments);
        const auto contents = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_TRUE(pollUntil([&] { return linesOf(contents()).size() >= 4; }, 20000)) << program.described();
        EXPECT_TRUE(pollUntil([&] { return xAskToCloseWindowTitled(program.title()); }, 5000)) << program.described();
        EXPECT_EQ(program.wait(), 0) << program.described();
        if (errors) *errors = program.errors();
        return linesOf(contents());
    }

    std::string configFolder;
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

// With a quantity the window's recording has its column, quoted where its
// name needs it, and the value in each row; raw and volts stay.
TEST_F(QuantityProgramWindowTest, TheRecordingCarriesTheQuantitysColumn) {
    const std::string file = temporary.path() + "/messung.csv";
    // 512 is 1.802 V: 90.1 cm.
    const std::vector<std::string> rows =
        recordedRows({"--quantity=Pegel, \"roh\"", "--unit=cm", "--calibration=0:0,3.6:180", "--decimals=1"}, file);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "time,raw,volts,state,\"Pegel, \"\"roh\"\" [cm]\"");
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(rows[i].find(',')), ",512,1.802,ok,90.1") << rows[i];
}

// The quantity saved in the user's configuration (as the window's dialog
// saves it) is the next run's; switches on the command line win for theirs.
TEST_F(QuantityProgramWindowTest, TheSavedQuantityIsUsedAtTheNextStartUnlessTheSwitchesGiveOne) {
    std::filesystem::create_directories(configFolder + "/pegelblick");
    std::ofstream(configFolder + "/pegelblick/pegelblick.conf")
        << "[Messgroesse]\nName=F\xC3\xBCllstand\nEinheit=mm\nPunkte=0:0,3.6:1800\n";
    const std::string saved = temporary.path() + "/saved.csv";
    std::vector<std::string> rows = recordedRows({}, saved);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "time,raw,volts,state,F\xC3\xBCllstand [mm]");
    EXPECT_EQ(rows[1].substr(rows[1].find(',')), ",512,1.802,ok,901") << "decimals by default: " << rows[1];

    const std::string given = temporary.path() + "/given.csv";
    rows = recordedRows({"--quantity=Pegel", "--calibration=0:0,3.6:3.6"}, given);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0], "time,raw,volts,state,Pegel");

    // A setting edited into one the switches would refuse is said and left unused.
    std::ofstream(configFolder + "/pegelblick/pegelblick.conf") << "[Messgroesse]\nName=Pegel\nPunkte=1:0\n";
    const std::string broken = temporary.path() + "/broken.csv";
    std::string errors;
    rows = recordedRows({}, broken, &errors);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0], "time,raw,volts,state");
    EXPECT_EQ(errors, "pegelblick: the saved quantity is not used: Punkte: at least two points are needed\n");
}

}  // namespace
