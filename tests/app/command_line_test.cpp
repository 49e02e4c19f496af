// The program's command line: the toolkit's standard switches, run on the
// real program binary.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "temporary_folder.h"

namespace {

struct Outcome {
    int exitCode;
    std::string output;  // standard output, then standard error
};

constexpr int STILL_RUNNING = -2;  // the program had opened its window and was ended

// Runs the program with `arguments` (split at blanks); a program still
// running after `seconds` (it opened its window) is ended.
Outcome runProgram(const std::string& arguments, int seconds = 20, const std::string& binary = PEGELBLICK_PROGRAM) {
    ChildLaunch launch;
    launch.command = {binary};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) launch.command.push_back(word);
    ChildProgram program(launch);
    const auto status = program.waitWithin(std::chrono::seconds(seconds));
    return {status ? *status : STILL_RUNNING, program.output() + program.errors()};
}

TEST(CommandLineTest, HelpPrintsTheUsageAndEndsWithoutAWindow) {
    for (const char* help : {"--help", "-h"}) {
        const Outcome outcome = runProgram(help);
        EXPECT_NE(outcome.exitCode, STILL_RUNNING) << help << ": the program kept running";
        EXPECT_NE(outcome.output.find("Usage:"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("show this help message"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("--verbose"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("generate verbose log messages"), std::string::npos) << outcome.output;
    }
}

TEST(CommandLineTest, AnUnknownSwitchPrintsTheUsageAndFails) {
    for (const char* bad : {"--bogus", "-x", "--verbose --nope"}) {
        const Outcome outcome = runProgram(bad);
        EXPECT_NE(outcome.exitCode, 0) << bad;
        EXPECT_NE(outcome.exitCode, STILL_RUNNING) << bad << ": the program kept running";
        EXPECT_NE(outcome.output.find("Usage:"), std::string::npos) << bad << ": " << outcome.output;
    }
}

TEST(CommandLineTest, VerboseIsAcceptedAndTheWindowOpens) {
    const Outcome outcome = runProgram("--verbose", 3);
    EXPECT_EQ(outcome.exitCode, STILL_RUNNING) << outcome.output;
    EXPECT_EQ(outcome.output.find("Usage:"), std::string::npos) << outcome.output;
}

// Publishing is a module the program loads from its own folder's private
// library folder; a program without it (a broken install) says so and ends
// before any window, as for any switch that cannot work.
TEST(CommandLineTest, PublishingWithoutItsModuleEndsWithTheReason) {
    const TemporaryFolder folder("pegelblick-alone");
    ASSERT_FALSE(folder.path().empty());
    const std::string alone = folder.path() + "/pegelblick";
    std::filesystem::copy_file(PEGELBLICK_PROGRAM, alone);
    const Outcome outcome = runProgram("--publish=mqtt://127.0.0.1/lab/bench", 20, alone);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
    EXPECT_NE(outcome.output.find("pegelblick: --publish: publishing cannot be loaded: "), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("/pegelblick/mqtt-publisher.so"), std::string::npos) << outcome.output;
}

}  // namespace
