/*
 * Drives a real window against a simulated board and compares the value box, status bar and font
 * size after sampling ticks. Most tests call the tick handler directly through the fixture, so
 * each tick happens exactly when the test asks for it; the last two restart the window's timer and
 * wait in the event loop instead. A simulated reading or plug state must be set before the tick
 * that is to see it.
 */
#include <string>
#include <vector>

#include "expected_window.h"
#include "german_locale.h"
#include "window_fixture.h"

namespace {

using SamplingTest = WindowTest;

TEST_F(SamplingTest, StoppedTicksFollowTheBoardInTheStatusBarOnly) {
    start();
    sample(512);
    stop();
    const std::string shown = valueText();
    ASSERT_EQ(shown, "      1.802V");

    sim.setPlugged(board, 0);
    tick();
    EXPECT_EQ(statusText(), NOT_FOUND);
    EXPECT_EQ(valueText(), shown);
    EXPECT_EQ(valueFontSize(), 25);

    // A reading of 100 would show as 0.352V, so a read during this stopped tick could not pass
    // unnoticed.
    sim.setPlugged(board, 1);
    sim.setAdcValue(board, 100);
    tick();
    EXPECT_EQ(statusText(), FOUND);
    EXPECT_EQ(valueText(), shown) << "a stopped tick must not read";
}

TEST_F(SamplingTest, UnpluggingDuringARunShowsTheMessageInTheSmallFont) {
    start();
    sample(1023);
    EXPECT_EQ(statusText(), FOUND);
    EXPECT_EQ(valueFontSize(), 25);

    sim.setPlugged(board, 0);
    // Capturing starts after the good sample, so only output from the boardless tick is compared.
    testing::internal::CaptureStdout();
    tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an absent board is no connection error";
    EXPECT_EQ(statusText(), NOT_FOUND);
    EXPECT_EQ(valueText(), NOT_FOUND_MESSAGE);
    EXPECT_EQ(valueFontSize(), 12);
    // The level is still the 1.0 that the full-scale reading of 1023 left behind.
    EXPECT_FLOAT_EQ(currentLevel, 1.0f) << "nothing is read without the board";

    sim.setPlugged(board, 1);
    sample(0);
    EXPECT_EQ(statusText(), FOUND);
    EXPECT_EQ(valueText(), "      0.000V");
    EXPECT_EQ(valueFontSize(), 25);
}

TEST_F(SamplingTest, WithoutAnyBoardTheFirstTickSaysNotFound) {
    sim.reset();
    tick();
    EXPECT_EQ(statusText(), NOT_FOUND);
    // Sampling was never started, so the box stays empty; the not-found message belongs there only
    // during a run.
    EXPECT_EQ(valueText(), "");
}

struct ValueCase {
    bool raw;
    int value;
    const char* text;
};

TEST_F(SamplingTest, TheValueBoxShowsEachReadingInTheChosenUnitUnderAGermanLocale) {
    // Volts are value * 3.6 / 1023 to three decimals: 512 gives 1.80176, shown as 1.802. 65535
    // lies beyond full scale and must appear unclamped, as 230.622.
    const ValueCase cases[] = {
        {false, 0, "      0.000V"},     {false, 1, "      0.004V"},       {false, 512, "      1.802V"},
        {false, 1023, "      3.600V"},  {false, 65535, "      230.622V"}, {true, 0, "        0"},
        {true, 1, "        1"},         {true, 512, "        512"},       {true, 1023, "        1023"},
        {true, 65535, "        65535"},
    };
    // A program that formats through the C locale would write a decimal comma here.
    const ScopedGermanLocale german;
    ASSERT_TRUE(german.switched()) << "the German locale is missing (tools/install-deps --test)";
    for (const auto& c : cases) {
        // Each case is a run of its own, with the mode set while stopped. SetValue sends no radio
        // button event, so the window has to take the mode from the button's state.
        stop();
        (c.raw ? frame->m_rawRadio : frame->m_voltRadio)->SetValue(true);
        start();
        sample(c.value);
        EXPECT_EQ(valueText(), c.text) << (c.raw ? "raw " : "volts ") << c.value;
        EXPECT_EQ(valueFontSize(), 25) << c.value;
        EXPECT_EQ(statusText(), FOUND);
    }
}

TEST_F(SamplingTest, ARunInRawModeKeepsTenBitSelected) {
    click(frame->m_rawRadio);
    // The simulated click arrives through the event loop, so the selection has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return frame->m_rawRadio->GetValue(); }));
    start();
    for (int value : {7, 300, 1000}) {
        sample(value);
        EXPECT_EQ(valueText(), "        " + std::to_string(value));
        EXPECT_TRUE(frame->m_rawRadio->GetValue());
        EXPECT_FALSE(frame->m_voltRadio->GetValue());
    }
}

TEST_F(SamplingTest, AFailedReadShowsZeroAndTheBoardAsFound) {
    start();
    sample(800);
    // The good reading of 800 comes first, so the zeros below show that a failed read replaces the
    // old value and level.
    sim.setReply(board, 15, -5);
    testing::internal::CaptureStdout();
    tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "> tbStatus: -5\n> Connection error!\n");
    EXPECT_EQ(valueText(), "      0.000V");
    EXPECT_EQ(statusText(), FOUND);
    EXPECT_FLOAT_EQ(currentLevel, 0.0f);
}

// The window's own timer against the board: after every good read the board
// is left alone for 100 ms, and the next read still follows about one period
// later (a pause on top of the period would space them 200 ms apart).
TEST_F(SamplingTest, TheBoardGetsItsPauseAfterEveryGoodReadWhileSamplesKeepComing) {
    constexpr int READS = 50;
    constexpr long long PAUSE_US = 100 * 1000;
    frame->m_timer->Start(SAMPLING_PERIOD_MS, wxTIMER_CONTINUOUS);
    start();
    sim.clearTransfers();
    const auto reads = [&] {
        std::vector<SimTransfer> found;
        for (const SimTransfer& transfer : sim.transfers())
            if (transfer.request == REQ_ADC_READ) found.push_back(transfer);
        return found;
    };
    // Waits for at least 51 reads: the last may have no transfer after it, which still leaves 50
    // pauses to measure.
    ASSERT_TRUE(waitUntil([&] { return reads().size() > READS; }, 60000));
    frame->m_timer->Stop();

    const std::vector<SimTransfer> wire = sim.transfers();
    int goodReads = 0;
    for (size_t i = 0; i + 1 < wire.size(); ++i) {
        if (wire[i].request != REQ_ADC_READ) continue;
        ++goodReads;
        // The next transfer of whatever kind must wait, not just the next read.
        EXPECT_GE(wire[i + 1].microseconds - wire[i].microseconds, PAUSE_US)
            << "request " << wire[i + 1].request << " after read " << goodReads;
    }
    EXPECT_GE(goodReads, READS);
    const std::vector<SimTransfer> all = reads();
    // Dividing by one less than the number of reads counts the gaps between them: 51 reads span 50
    // gaps.
    const double meanGapMs = (all.back().microseconds - all.front().microseconds) / 1000.0 / (all.size() - 1);
    EXPECT_LT(meanGapMs, 190.0) << "reads come a period apart, not a period plus a pause";
}

TEST_F(SamplingTest, RealTimerTicksReadTheBoardWhileRunning) {
    frame->m_timer->Start(100);
    ASSERT_TRUE(waitUntil([&] { return statusText() == FOUND; }));
    EXPECT_EQ(valueText(), "");

    sim.setAdcValue(board, 1023);
    click(frame->m_startButton);
    ASSERT_TRUE(waitUntil([&] { return valueText() == "      3.600V"; }));
}

}  // namespace
