// The alarm command: which programs are taken, what a started one gets, and
// how one that fails or runs too long is reported and ended. Real scripts
// as children; the time limit is reached by handing look() a later moment.
#include "alarm_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "csv_reader.h"
#include "poll_until.h"
#include "temporary_folder.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;

// Whether a process still runs: there, and not a zombie awaiting its parent.
bool alive(pid_t pid) {
    const std::string stat = fileContents("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

class AlarmCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temporary.path().empty()); }

    // A shell script in the folder, executable unless told otherwise.
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const std::string path = temporary.path() + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), mode);
        return path;
    }

    // Looks after the commands at `now` until none runs (real time, at most 10 s).
    bool allEnded(AlarmCommands& commands, AlarmCommands::Clock::time_point now) {
        return pollUntil(
            [&] {
                commands.look(now);
                return commands.running() == 0;
            },
            10000);
    }

    TemporaryFolder temporary{"alarm-command-test"};
    std::vector<std::string> reports;
    std::function<void(const std::string&)> report = [this](const std::string& line) { reports.push_back(line); };
};

TEST_F(AlarmCommandTest, TakesARunnableFileByItsPathOrFromPathAndRefusesAnythingElse) {
    const std::string runnable = script("notify", "exit 0\n");
    const std::string plain = script("plain", "exit 0\n", 0644);
    const std::string folder = temporary.path();
    const char* before = std::getenv("PATH");
    const std::string savedPath = before ? before : "";
    setenv("PATH", ("/nonexistent:" + folder + ":/usr/bin:/bin").c_str(), 1);
    struct Case {
        const char* name;
        std::string program, fault, path;
    };
    const Case cases[] = {
        {"a path", runnable, "", runnable},
        {"a bare name, found in PATH", "notify", "", folder + "/notify"},
        {"a bare name nowhere in PATH", "no-such-notify", "\"no-such-notify\" is no program in PATH", ""},
        {"nothing", "", "no program named", ""},
        {"a path to nothing", folder + "/missing", folder + "/missing: No such file or directory", ""},
        {"a folder", folder, folder + ": not a program file", ""},
        {"a file that may not be run", plain, plain + ": may not be run (Permission denied)", ""},
        {"a bare name that may not be run", "plain", "\"plain\" is no program in PATH", ""},
    };
    for (const Case& c : cases) {
        std::string path = "left over";
        EXPECT_EQ(alarmProgramFault(c.program, path), c.fault) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

// No shell sees the program's name or the values: a name full of a shell's
// syntax is simply a file, and a value is simply text.
TEST_F(AlarmCommandTest, AStartedProgramGetsTheChangeInItsEnvironmentAndNothingOfTheProgramsOwn) {
    const std::string seen = temporary.path() + "/seen";
    const std::string program =
        script("al;arm $(touch pwned) `x`.sh",
               "{ echo \"alarm=$PEGELBLICK_ALARM value=$PEGELBLICK_VALUE limit=$PEGELBLICK_LIMIT "
               "time=$PEGELBLICK_TIME unit=$PEGELBLICK_UNIT arguments=$#\"\n"
               "  grep -E '^(SigIgn|SigBlk)' /proc/self/status\n"
               "  ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo\n"
               "  cat; echo end of input\n"
               "} >'" +
                   seen + ".new'\nmv '" + seen + ".new' '" + seen + "'\n");
    setenv("PEGELBLICK_VALUE", "stale", 1);  // the program's own environment does not leak through
    // The program itself ignores SIGPIPE (and SIGXFSZ, beside an open file of its own).
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    // A file of the program's own, open without O_CLOEXEC as a library might leave one.
    const int held = open((temporary.path() + "/held").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(dup2(held, 50), 50);
    AlarmCommands commands(program, report);
    const auto now = AlarmCommands::Clock::now();
    commands.run({"high", "42.70", "40.00", "2026-12-16T09:30:01.123+01:00", "cm"}, now);
    sigaction(SIGPIPE, &previous, nullptr);
    close(50);
    close(held);
    unsetenv("PEGELBLICK_VALUE");
    EXPECT_EQ(commands.running(), 1u);
    ASSERT_TRUE(allEnded(commands, now));
    const std::vector<std::string> lines = linesOf(fileContents(seen));
    ASSERT_EQ(lines.size(), 5u) << fileContents(seen);
    EXPECT_EQ(lines[0], "alarm=high value=42.70 limit=40.00 time=2026-12-16T09:30:01.123+01:00 unit=cm arguments=0");
    EXPECT_EQ(lines[1], "SigBlk:\t0000000000000000") << "signals left blocked";
    // What grep, a child of the script, inherited: the script's shell itself
    // blocks signals for a moment whenever it starts one.
    // Signals 1 to 31 (C library's own above them are its business: glibc's
    // posix_spawn leaves 32 and 33 ignored, whatever it is asked).
    ASSERT_EQ(lines[2].substr(0, 8), "SigIgn:\t");
    EXPECT_EQ(std::stoull(lines[2].substr(8), nullptr, 16) & 0x7FFFFFFFull, 0u) << "signals left ignored: " << lines[2];
    EXPECT_EQ(lines[3].substr(0, 6), "0 1 2 ") << lines[3];
    EXPECT_EQ((" " + lines[3]).find(" 50 "), std::string::npos) << "the program's open file went with it";
    EXPECT_EQ(lines[4], "end of input");
    struct stat status {};
    EXPECT_NE(stat((temporary.path() + "/pwned").c_str(), &status), 0) << "a shell ran the name";
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(AlarmCommandTest, AFailureIsReportedInOneLine) {
    const std::string failing = script("failing", "exit 3\n");
    const std::string killed = script("killed", "kill -KILL $$\n");
    AlarmCommands fails(failing, report), dies(killed, report);
    const auto now = AlarmCommands::Clock::now();
    fails.run({"low", "1.20", "5.00", "t", "cm"}, now);
    dies.run({"low", "1.20", "5.00", "t", "cm"}, now);
    ASSERT_TRUE(allEnded(fails, now));
    ASSERT_TRUE(allEnded(dies, now));
    EXPECT_EQ(reports, (std::vector<std::string>{"alarm command " + failing + " failed with exit status 3",
                                                 "alarm command " + killed + " was ended by signal 9"}));
}

// One that ignores SIGTERM is killed after the grace; what it started goes with it.
TEST_F(AlarmCommandTest, OneStillRunningAfterThirtySecondsIsEndedWithWhatItStarted) {
    const std::string pids = temporary.path() + "/pids";
    const std::string stubborn =
        script("stubborn", "trap '' TERM\nsleep 1000 &\necho $! >'" + pids + "'\nwhile :; do sleep 0.05; done\n");
    AlarmCommands commands(stubborn, report);
    const auto start = AlarmCommands::Clock::now();
    commands.run({"fault", "", "", "t", "V"}, start);
    ASSERT_TRUE(pollUntil([&] { return fileContents(pids).find('\n') != std::string::npos; }, 10000));
    const pid_t grandchild = std::stoi(fileContents(pids));

    commands.look(start + ALARM_COMMAND_LONGEST - 1ms);
    std::this_thread::sleep_for(200ms);
    commands.look(start + ALARM_COMMAND_LONGEST - 1ms);
    EXPECT_EQ(commands.running(), 1u);
    EXPECT_EQ(reports, std::vector<std::string>{}) << "ended before its time";

    commands.look(start + ALARM_COMMAND_LONGEST);
    EXPECT_EQ(reports, std::vector<std::string>{"alarm command " + stubborn + " still running after 30 s: ended"});
    std::this_thread::sleep_for(300ms);
    commands.look(start + ALARM_COMMAND_LONGEST + 1s);
    EXPECT_EQ(commands.running(), 1u) << "it ignores SIGTERM, and the grace has not passed";

    ASSERT_TRUE(allEnded(commands, start + ALARM_COMMAND_LONGEST + ALARM_COMMAND_GRACE));
    EXPECT_EQ(reports.size(), 1u) << "the end it was told of is not reported again";
    EXPECT_TRUE(pollUntil([&] { return !alive(grandchild); }, 5000)) << "what it started lives on";
}

}  // namespace
