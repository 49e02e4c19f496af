// The runner of a program as a child under Windows, where the Windows tests
// rely on it: a command line that Windows and the C runtime split back into
// the same words, and the child's output, errors and exit code.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_program_msw.h"
#include "module_folder.h"

namespace {

const char* const ECHO_VARIABLE = "CHILD_PROGRAM_ECHO";

// Run as its own child with ECHO_VARIABLE set, this program writes each of
// its arguments, as the C runtime split them, on a line of standard output,
// "errors" on standard error, and exits with the code the variable gives;
// "wait" has it wait until it is ended.
[[maybe_unused]] const bool RUN_AS_ECHO = [] {
    char value[16] = {};
    if (!GetEnvironmentVariableA(ECHO_VARIABLE, value, sizeof value)) return false;
    for (int i = 1; i < __argc; ++i) std::printf("%s\n", __argv[i]);
    std::fprintf(stderr, "errors\n");
    std::fflush(nullptr);
    if (std::string(value) == "wait") Sleep(INFINITE);
    std::exit(std::atoi(value));
}();

struct Words {
    const char* name;
    std::vector<std::string> words;
};

const Words WORDS[] = {
    {"plain", {"--record", "C:\\data\\messung.csv"}},
    {"blanks", {"--record", "C:\\Meine Daten\\messung 2.csv", "a\tb"}},
    {"empty", {"", "--start", ""}},
    {"quotes", {"say \"hi\"", "\"", "a\"b"}},
    {"backslashes before a quote", {"a\\\"b", "a\\\\\"b c"}},
    {"backslashes at the end", {"C:\\Meine Daten\\", "C:\\data\\\\", "\\"}},
    {"backslashes alone", {"\\\\server\\share", "a\\\\b"}},
};

void PrintTo(const Words& words, std::ostream* out) {
    *out << words.name;
}

class ChildProgramMswTest : public ::testing::TestWithParam<Words> {};

// CommandLineToArgvW splits as the toolkit does for the window program.
TEST_P(ChildProgramMswTest, WindowsSplitsTheCommandLineBackIntoTheWords) {
    std::vector<std::string> command{"C:\\Program Files\\Pegelblick\\pegelblick.exe"};
    command.insert(command.end(), GetParam().words.begin(), GetParam().words.end());
    const std::string line = commandLineOf(command);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wideOf(line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.push_back(utf8Of(split[i]));
    LocalFree(split);
    EXPECT_EQ(words, command) << line;
}

// The C runtime splits as it does for the logger.
TEST_P(ChildProgramMswTest, TheChildsRuntimeSplitsTheCommandLineBackIntoTheWords) {
    SetEnvironmentVariableA(ECHO_VARIABLE, "0");
    std::vector<std::string> command{moduleFolder(nullptr) + "\\child_program_msw_tests.exe"};
    command.insert(command.end(), GetParam().words.begin(), GetParam().words.end());
    ChildProgram child({command, ""});
    SetEnvironmentVariableA(ECHO_VARIABLE, nullptr);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.waitWithin(std::chrono::seconds(60)), 0) << child.errors();
    std::string expected;
    for (const std::string& word : GetParam().words) expected += word + "\r\n";
    EXPECT_EQ(child.output(), expected) << commandLineOf(command);
}

INSTANTIATE_TEST_SUITE_P(Words, ChildProgramMswTest, ::testing::ValuesIn(WORDS),
                         [](const ::testing::TestParamInfo<Words>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(ChildProgramMsw, GivesTheExitCodeAndWhatTheChildWroteToEachStream) {
    SetEnvironmentVariableA(ECHO_VARIABLE, "3");
    ChildProgram child({{moduleFolder(nullptr) + "\\child_program_msw_tests.exe", "one"}, ""});
    SetEnvironmentVariableA(ECHO_VARIABLE, nullptr);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.waitWithin(std::chrono::seconds(60)), 3);
    EXPECT_EQ(child.output(), "one\r\n");
    EXPECT_EQ(child.errors(), "errors\r\n");
}

TEST(ChildProgramMsw, AChildThatRunsOnIsKilled) {
    SetEnvironmentVariableA(ECHO_VARIABLE, "wait");
    ChildProgram child({{moduleFolder(nullptr) + "\\child_program_msw_tests.exe"}, ""});
    SetEnvironmentVariableA(ECHO_VARIABLE, nullptr);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.waitWithin(std::chrono::milliseconds(500)), std::nullopt);
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(child.kill());
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.waitWithin(std::chrono::milliseconds(0)), 1);
    EXPECT_FALSE(child.kill()) << "it had ended";
}

TEST(ChildProgramMsw, AProgramThatIsNotThereIsNotStarted) {
    ChildProgram child({{moduleFolder(nullptr) + "\\no such program.exe"}, ""});
    EXPECT_FALSE(child.started());
    EXPECT_EQ(child.waitWithin(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_EQ(child.output(), "");
}

}  // namespace
