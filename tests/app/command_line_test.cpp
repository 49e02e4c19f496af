// The program's command line: the toolkit's standard switches, run on the
// real program binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int exitCode;
    std::string output;
};

constexpr int STILL_RUNNING = 124;  // exit code of `timeout` when it had to end the program

// Runs the program with `arguments`; a program still running after `seconds`
// (it opened its window) is ended.
Outcome runProgram(const std::string& arguments, int seconds = 20) {
    const std::string command = "timeout " + std::to_string(seconds) + " " PEGELBLICK_PROGRAM " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    char buffer[256];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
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

}  // namespace
