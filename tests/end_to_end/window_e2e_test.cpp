// The unchanged program binary against Debian's libusb 0.1 library and the
// board emulated by umockdev, on the virtual display this test runs on.
//
// This process owns the testbed and plays the board; the program runs as its
// child under umockdev's preload library. The window is read and operated
// through window_probe (a GTK module), the report lines are read from the
// program's standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulated_board.h"
#include "expected_window.h"
#include "mock_environment.h"
#include "program_run.h"
#include "screenshot.h"
#include "temporary_folder.h"

namespace {

using Fault = EmulatedBoard::Fault;

// The value box's message as window_probe writes it, the line break as "\\n".
std::string asProbed(const std::string& text) {
    std::string probed;
    for (char c : text) probed += c == '\n' ? std::string("\\n") : std::string(1, c);
    return probed;
}

std::string describe(const WindowState& state) {
    std::string text;
    for (const auto& [key, value] : state) text += key + "=[" + value + "] ";
    return text;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()) << "no temporary folder"; }
    void TearDown() override { program.reset(); }

    ProgramRun& start() {
        // No library path: the program must find the system's libusb.
        program =
            std::make_unique<ProgramRun>(folder_.path(), std::vector<std::string>{"LD_PRELOAD=" + umockdevPreload()});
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

    TemporaryFolder folder_{"pegelblick-e2e"};  // outlives the program, which writes there
    EmulatedBoard board;
    std::unique_ptr<ProgramRun> program;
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
    expectShown({{"status", NOT_FOUND}, {"value", asProbed(NOT_FOUND_MESSAGE)}});
    ASSERT_TRUE(run.betweenTicks([&] { board.plugIn(); }));
    expectShown({{"status", FOUND}, {"value", "      3.600V"}});
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.close(), 0);
}

TEST_F(ProgramTest, WithoutAccessRightsTheBoardReadsAsNotFound) {
    board.setFault(Fault::AccessDenied);
    ProgramRun& run = start();
    run.command("click Start");
    expectShown({{"status", NOT_FOUND}, {"value", asProbed(NOT_FOUND_MESSAGE)}});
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

// A control's place on the X server's screen, from what the probe tells.
Rect onScreen(WindowState& shown, const std::string& control) {
    const Rect client = rectFromText(shown["client"]);
    Rect rect = rectFromText(shown["rect." + control]);
    rect.x += client.x;
    rect.y += client.y;
    return rect;
}

// The buttons must look switched while sampling runs, not only once it stops
// or the pointer passes over them: GTK's repaints must get their turn
// between the ticks. The board here is the simulated one, whose requests
// take no time: the ticks themselves leave the toolkit no room otherwise.
TEST_F(ProgramTest, AfterStartTheButtonsLookSwitchedWithinASecondWhileSampling) {
    program =
        std::make_unique<ProgramRun>(folder_.path(), std::vector<std::string>{"LD_LIBRARY_PATH=" PEGELBLICK_SIM_DIR});
    ProgramRun& run = *program;
    expectShown({{"status", FOUND}, {"enabled", "Start "}});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto screen = [&](const char* name) {
        const std::string xwd = folder_.path() + "/" + name + ".xwd";
        EXPECT_EQ(std::system(("env -u LD_PRELOAD xwd -root -silent -out '" + xwd + "'").c_str()), 0);
        return Screenshot::fromFile(xwd);
    };
    const Screenshot before = screen("before");

    // A click with the pointer, as a person gives it, which then moves away.
    WindowState places = run.waitFor({});
    const Rect start = onScreen(places, "Start");
    const std::string click = "env -u LD_PRELOAD xdotool mousemove " + std::to_string(start.x + start.width / 2) + " " +
                              std::to_string(start.y + start.height / 2) + " click 1 mousemove 0 0";
    ASSERT_EQ(std::system(click.c_str()), 0);
    expectShown({{"enabled", "Stop "}});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Screenshot after = screen("after");
    ASSERT_FALSE(before.empty() || after.empty());

    WindowState shown = run.waitFor({{"enabled", "Stop "}});
    const Rect startButton = onScreen(shown, "Start"), stopButton = onScreen(shown, "Stop");
    // The label of a sensitive button is drawn darker than that of an insensitive one.
    EXPECT_GT(after.darkestIn(startButton), before.darkestIn(startButton)) << "Start still drawn sensitive";
    EXPECT_LT(after.darkestIn(stopButton), before.darkestIn(stopButton)) << "Stop still drawn insensitive";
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
