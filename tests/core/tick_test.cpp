// The sampling tick against the simulated board: the reading it gives, the
// handle it leaves for the read, and where a failed read is reported.
#include "tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "board_fixture.h"

namespace {

// Everything written to a temporary stream.
std::string contents(std::FILE* stream) {
    std::string text;
    // The stream was just written to; C requires a repositioning between writing and reading, and
    // the text is read from its start.
    std::rewind(stream);
    char buffer[256];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, n);
    return text;
}

// Gives each test one plugged board and an empty stream for the failure report, so that what a
// tick writes can be read back.
class TickTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        board = sim.resetWithOneBoard();
        report = std::tmpfile();
        ASSERT_NE(report, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no stream to close.
        if (report) std::fclose(report);
        BoardFixture::TearDown();
    }

    int board = 0;
    std::FILE* report = nullptr;
};

TEST_F(TickTest, EachTickGivesItsReadingStampedWhenTheBoardWasRead) {
    // The handle field says whether deviceHandle must be set after the tick: a failed read keeps
    // it, a missing board leaves it null.
    struct Case {
        const char* name;
        std::function<void(SimBoard&, int)> arrange;
        ReadingState state;
        int raw;
        bool handle;
        std::string reported;
    };
    // Only failed reads are reported; a missing board is a state of its own and writes nothing. A
    // positive status is no success by itself: the reply of one byte is too short and counts as a
    // read error.
    const Case cases[] = {
        {"a reading", [](SimBoard& s, int b) { s.setAdcValue(b, 512); }, ReadingState::ok, 512, true, ""},
        {"full scale", [](SimBoard& s, int b) { s.setAdcValue(b, 1023); }, ReadingState::ok, 1023, true, ""},
        {"a read that times out",
         [](SimBoard& s, int b) {
             // A value the board could have given, so that the expected raw of 0 shows it is not
             // passed on with the error.
             s.setAdcValue(b, 700);
             s.setReply(b, REQ_ADC_READ, -110);
         },
         ReadingState::readError, 0, true, "> tbStatus: -110\n> Connection error!\n"},
        {"a short reply", [](SimBoard& s, int b) { s.setReply(b, REQ_ADC_READ, 1, {0x07}); }, ReadingState::readError,
         0, true, "> tbStatus: 1\n> Connection error!\n"},
        {"the board pulled", [](SimBoard& s, int b) { s.setPlugged(b, 0); }, ReadingState::noBoard, 0, false, ""},
    };
    for (const Case& c : cases) {
        // A fresh board for each case, so that a scripted reply or a pulled plug does not carry
        // over into the next.
        board = sim.resetWithOneBoard();
        c.arrange(sim, board);
        std::rewind(report);
        const auto before = std::chrono::system_clock::now();
        const Reading reading = sampleTick(report);
        const auto after = std::chrono::system_clock::now();
        EXPECT_EQ(reading.state, c.state) << c.name;
        EXPECT_EQ(reading.raw, c.raw) << c.name;
        EXPECT_EQ(deviceHandle != nullptr, c.handle) << c.name << ": the lookup's handle is kept for the read";
        EXPECT_TRUE(reading.time >= before && reading.time <= after) << c.name;
        EXPECT_EQ(contents(report), c.reported) << c.name << ": the report goes where the caller said";
        std::fclose(report);
        // Rewinding does not shorten a file, so the text of an earlier case would still be read; a
        // new stream starts empty.
        report = std::tmpfile();
    }
}

TEST_F(TickTest, EveryTickLooksForTheBoardAfreshSoThatPluggingShowsAtTheNextTick) {
    sim.setAdcValue(board, 300);
    EXPECT_EQ(sampleTick(report).state, ReadingState::ok);
    sim.setPlugged(board, 0);
    // Called directly to show that the lookup itself clears the handle, before a tick does the
    // same.
    EXPECT_FALSE(lookForBoard());
    EXPECT_EQ(deviceHandle, nullptr);
    EXPECT_EQ(sampleTick(report).state, ReadingState::noBoard);
    sim.setPlugged(board, 1);
    EXPECT_TRUE(lookForBoard());
    EXPECT_NE(deviceHandle, nullptr);
    EXPECT_EQ(sampleTick(report).raw, 300);
    // The board was found three times by now, so handles left open would add up here.
    EXPECT_LE(sim.openHandles(), 1) << "a handle from an earlier tick is released";
}

TEST_F(TickTest, ATickSendsTheReadSequenceOnce) {
    sim.setAdcValue(board, 42);
    // Forgets the transfers logged so far, so that only those of the one tick are counted.
    sim.clearTransfers();
    ASSERT_EQ(sampleTick(report).state, ReadingState::ok);
    const auto wire = sim.transfers();
    int requests = 0;
    for (const SimTransfer& t : wire)
        if (t.requestType == 0xC0) ++requests;
    // An exact count: a repeated read within the tick would raise it.
    EXPECT_EQ(requests, 2) << "the configure request, then the channel request";
}

}  // namespace
