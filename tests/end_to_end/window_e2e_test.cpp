// The unchanged program binary against Debian's libusb 0.1 library and the
// board emulated by umockdev, on the virtual display this test runs on.
//
// This process owns the testbed and plays the board; the program runs as its
// child under umockdev's preload library. The window is read and operated
// through window_probe (a GTK module), the report lines are read from the
// program's standard output.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated_board.h"
#include "mock_environment.h"
#include "open_descriptors.h"

extern char** environ;

namespace {

using Fault = EmulatedBoard::Fault;
using WindowState = std::map<std::string, std::string>;

const std::string FOUND = "Olimexino-Board gefunden !";
const std::string NOT_FOUND = "Olimexino-Board nicht gefunden !";
const std::string NOT_FOUND_MESSAGE = "          Olimexino-Board\\n           nicht gefunden!";
constexpr auto PATIENCE = std::chrono::seconds(30);  // a slow start under the sanitizers included

// The program, started as a child with its window probed.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& folder) : commands_(folder + "/commands"), state_(folder + "/state") {
        std::ofstream(commands_).flush();
        std::vector<std::string> environment = {
            "LD_PRELOAD=" + umockdevPreload(),
            "GTK_MODULES=" WINDOW_PROBE_MODULE,
            "WINDOW_PROBE_COMMANDS=" + commands_,
            "WINDOW_PROBE_STATE=" + state_,
        };
        // No library path: the program must find the system's libusb.
        const auto replaced = [](const std::string& variable) {
            for (const char* name : {"LD_PRELOAD=", "LD_LIBRARY_PATH=", "GTK_MODULES="})
                if (variable.rfind(name, 0) == 0) return true;
            return false;
        };
        for (char** entry = environ; *entry; ++entry)
            if (!replaced(*entry)) environment.push_back(*entry);
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char program[] = PEGELBLICK_PROGRAM;
        char* argv[] = {program, nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            char buffer[256];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                std::lock_guard<std::mutex> lock(mutex_);
                output_.append(buffer, static_cast<size_t>(n));
            }
            ::close(fd);
        });
    }

    ~ProgramRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        reader_.join();
    }

    bool started() const { return pid_ > 0; }

    // Waits until the window shows what `expected` holds; gives what it shows last.
    WindowState waitFor(const WindowState& expected) {
        WindowState shown;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        do {
            shown = read();
            bool all = !shown.empty();
            for (const auto& [key, value] : expected) all = all && shown[key] == value;
            if (all) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return shown;
    }

    void command(const std::string& line) { std::ofstream(commands_, std::ios::app) << line << "\n"; }

    // Carries out `change` while the program's GUI thread stands still, so
    // that it happens between two ticks. A board pulled in the middle of a
    // tick is a different case: the tick's requests fail and are reported.
    bool betweenTicks(const std::function<void()>& change) {
        command("hold");
        const bool held = waitFor({{"held", "yes"}})["held"] == "yes";
        change();
        command("go");
        return held;
    }

    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }

    // The fewest and the most descriptors seen over about ten ticks. A single
    // count is no baseline: each tick closes the board's node before opening
    // it again, and the library opens the bus folders for a moment while it
    // scans, so the count moves by a few within every tick.
    struct DescriptorRange {
        int fewest = -1, most = -1;
    };
    DescriptorRange openFileDescriptorRange() const {
        DescriptorRange range{std::numeric_limits<int>::max(), -1};
        for (int sample = 0; sample < 50; ++sample) {
            const int count = openFileDescriptors(std::to_string(pid_));
            range.fewest = std::min(range.fewest, count);
            range.most = std::max(range.most, count);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return range;
    }

    // Closes the window and gives the program's exit status.
    int close() {
        command("close");
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    WindowState read() const {
        WindowState state;
        std::ifstream file(state_);
        for (std::string line; std::getline(file, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) state[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return state;
    }

    std::string commands_, state_;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

std::string describe(const WindowState& state) {
    std::string text;
    for (const auto& [key, value] : state) text += key + "=[" + value + "] ";
    return text;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/pegelblick-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        program.reset();
        std::system(("rm -rf " + folder_).c_str());
    }

    ProgramRun& start() {
        program = std::make_unique<ProgramRun>(folder_);
        EXPECT_TRUE(program->started());
        return *program;
    }

    // The window shows `expected`, or the test fails with what it shows.
    void expectShown(const WindowState& expected) {
        const WindowState shown = program->waitFor(expected);
        for (const auto& [key, value] : expected) {
            const auto it = shown.find(key);
            EXPECT_EQ(it == shown.end() ? "(nothing)" : it->second, value) << key << "; shown: " << describe(shown);
        }
    }

    EmulatedBoard board;
    std::unique_ptr<ProgramRun> program;
    std::string folder_;
};

struct ReadingCase {
    const char* name;
    const char* mode;  // radio button chosen before Start
    int raw;
    const char* shown;
};

TEST_F(ProgramTest, ShowsTheBoardsReadingInTheChosenUnit) {
    const ReadingCase cases[] = {
        {"volts", "Spannung", 512, "      1.802V"},
        {"raw", "10Bit-Wert", 512, "        512"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board.setAdcValue(c.raw);
        ProgramRun& run = start();
        expectShown({{"status", FOUND}, {"enabled", "Start "}});
        run.command(std::string("select ") + c.mode);
        run.command("click Start");
        expectShown({{"value", c.shown}, {"selected", c.mode}, {"enabled", "Stop "}, {"status", FOUND}});
        EXPECT_EQ(run.output(), "");
        EXPECT_EQ(run.close(), 0);
        program.reset();
    }
}

TEST_F(ProgramTest, FollowsUnplugAndReplug) {
    board.setAdcValue(1023);
    ProgramRun& run = start();
    expectShown({{"status", FOUND}, {"value", ""}});

    // Sampling off: only the status bar follows.
    board.unplug();
    expectShown({{"status", NOT_FOUND}, {"value", ""}});
    board.plugIn();
    expectShown({{"status", FOUND}});

    // Sampling on: the value box tells too, and nothing is reported.
    run.command("click Start");
    expectShown({{"value", "      3.600V"}});
    ASSERT_TRUE(run.betweenTicks([&] { board.unplug(); }));
    expectShown({{"status", NOT_FOUND}, {"value", NOT_FOUND_MESSAGE}});
    ASSERT_TRUE(run.betweenTicks([&] { board.plugIn(); }));
    expectShown({{"status", FOUND}, {"value", "      3.600V"}});
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.close(), 0);
}

TEST_F(ProgramTest, WithoutAccessRightsTheBoardReadsAsNotFound) {
    board.setFault(Fault::AccessDenied);
    ProgramRun& run = start();
    run.command("click Start");
    expectShown({{"status", NOT_FOUND}, {"value", NOT_FOUND_MESSAGE}});
    board.setFault(Fault::None);  // the rights granted, the board is there
    board.setAdcValue(512);
    expectShown({{"status", FOUND}, {"value", "      1.802V"}});
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.close(), 0);
}

TEST_F(ProgramTest, ATimedOutReadIsReportedAndShownAsZero) {
    board.setAdcValue(512);
    ProgramRun& run = start();
    run.command("click Start");
    expectShown({{"value", "      1.802V"}});

    board.setFault(Fault::ReadTimesOut, 1);
    expectShown({{"value", "      0.000V"}, {"status", FOUND}});
    expectShown({{"value", "      1.802V"}});  // the next tick reads again
    EXPECT_EQ(run.output(), "> tbStatus: -110\n> Connection error!\n");
    EXPECT_EQ(run.close(), 0);
}

TEST_F(ProgramTest, FindsTheBoardWhenTheLanguageRequestStalls) {
    board.setLanguageRequestStalls(true);
    board.setAdcValue(1);
    ProgramRun& run = start();
    run.command("click Start");
    expectShown({{"status", FOUND}, {"value", "      0.004V"}});
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.close(), 0);
}

// Each tick reads the manufacturer string once, language ids first.
int ticksSeen(const EmulatedBoard& board) {
    int ticks = 0;
    for (const auto& transfer : board.transfers()) ticks += transfer.value == 0x0300;
    return ticks;
}

// Every tick opens the board anew; what earlier ticks opened must not pile
// up. Sampling stays off: the reads use the handle already open, and the
// pause after each read would double the run.
TEST_F(ProgramTest, OpenFileDescriptorsStayFlatOverAThousandTicks) {
    ProgramRun& run = start();
    expectShown({{"status", FOUND}});
    const auto waitForTick = [&](int tick) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (ticksSeen(board) < tick && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ticksSeen(board) >= tick;
    };
    ASSERT_TRUE(waitForTick(20));
    const auto before = run.openFileDescriptorRange();
    ASSERT_GT(before.fewest, 0);
    ASSERT_TRUE(waitForTick(1020));
    // A descriptor left behind by even one tick in a hundred would lift the
    // floor after a thousand ticks above anything seen before them, passing
    // moments included; a floor within the earlier range means nothing piled up.
    const auto after = run.openFileDescriptorRange();
    EXPECT_LE(after.fewest, before.most) << "before: " << before.fewest << " to " << before.most
                                         << ", after: " << after.fewest << " to " << after.most;
    EXPECT_LE(board.openConnections(), 2) << "board handles held open";
    expectShown({{"status", FOUND}});
    // Closed while sampling, as every other test here does: a close with
    // sampling off did not end the program in trial runs (left open).
    run.command("click Start");
    expectShown({{"enabled", "Stop "}});
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
