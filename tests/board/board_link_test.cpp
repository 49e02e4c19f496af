/*
 * Checks the board link against a simulated board, from the requests it puts on the wire to the
 * value and messages a read gives. The fixture puts one board on the simulated bus, and the tests
 * then go through connecting, reading and releasing. They share the global `deviceHandle` and
 * `rxBuffer` with the link, so a connection has to come before a read. Further tests pull the
 * board out at different moments and count the open handles.
 */
#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

class BoardLinkTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        board = sim.resetWithOneBoard();
    }

    // One tick's board work as the sampling cycle does it; returns what was printed.
    std::string readOnce(int* value) {
        // The caller's value is left untouched when no board is found, which is why callers start
        // it at -1.
        deviceHandle = connectBoard();
        if (!deviceHandle) return "no board";
        // Drops whatever connecting sent, so that the record holds the read's own requests.
        sim.clearTransfers();
        testing::internal::CaptureStdout();
        *value = readBoardValue();
        return testing::internal::GetCapturedStdout();
    }

    int board = 0;
};

struct WireCase {
    const char* name;
    std::function<void()> send;
    int request, value;
};

TEST_F(BoardLinkTest, RequestsGoOutWithTheirFields) {
    // For the configure request the selector's low byte goes into the high byte of the value,
    // above a fixed 0x07: 0x1FF is cut to 0xFF and gives 0xFF07. The read request carries the
    // channel's low byte alone, so 0x102 gives 0x0002.
    const WireCase cases[] = {
        {"configure", [] { startAdc(deviceHandle, 0); }, 35, 0x0007},
        {"configure keeps the low 8 bits of the selector", [] { startAdc(deviceHandle, 0x1FF); }, 35, 0xFF07},
        {"read channel 1", [] { sampleAdcChannel(deviceHandle, 1); }, 15, 0x0001},
        {"read keeps the low 8 bits of the channel", [] { sampleAdcChannel(deviceHandle, 0x102); }, 15, 0x0002},
    };
    deviceHandle = connectBoard();
    ASSERT_NE(deviceHandle, nullptr);
    for (const auto& c : cases) {
        sim.clearTransfers();
        c.send();
        const auto wire = sim.transfers();
        // Asserted before wire[0] is touched, since an empty record has no first element.
        ASSERT_EQ(wire.size(), 1u) << c.name;
        EXPECT_EQ(wire[0].requestType, 0xC0) << c.name;
        EXPECT_EQ(wire[0].request, c.request) << c.name;
        EXPECT_EQ(wire[0].value, c.value) << c.name;
        EXPECT_EQ(wire[0].index, 0) << c.name;
        EXPECT_EQ(wire[0].length, 8) << c.name;
        EXPECT_EQ(wire[0].timeout, 5000) << c.name;
    }
}

TEST_F(BoardLinkTest, AReadIsTheConfigureRequestThenTheChannelRequest) {
    int value = -1;
    readOnce(&value);
    const auto wire = sim.transfers();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].request, 35);
    EXPECT_EQ(wire[0].value, 0x0007);
    EXPECT_EQ(wire[1].request, 15);
    EXPECT_EQ(wire[1].value, 0x0001);
}

// One scripted exchange: `configureResult` answers request 35, `readResult` and `readReply` answer
// request 15.
struct ReadCase {
    const char* name;
    int configureResult;
    int readResult;
    std::vector<unsigned char> readReply;
    int expectedValue;
    std::string expectedOutput;
};

// googletest finds this overload by its name and prints the case's name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// The value is the first byte plus 256 times the second: {0xFF, 0x03} gives 255 + 768 = 1023. At
// least two bytes must arrive for the read to count. A failed configure request alone changes
// nothing, as OnlyConfigureFails still expects 1.
const ReadCase readCases[] = {
    {"GoodRead", 1, 2, {0x00, 0x02}, 512, ""},
    {"LittleEndianFullRange", 1, 2, {0xFF, 0xFF}, 65535, ""},
    {"LongerReplyUsesTheFirstTwoBytes", 1, 8, {0xFF, 0x03, 9, 9, 9, 9, 9, 9}, 1023, ""},
    {"OnlyConfigureFails", -32, 2, {0x01, 0x00}, 1, ""},
    {"ReadTimesOut", 1, -110, {}, 0, "> tbStatus: -110\n> Connection error!\n"},
    {"ReadStalls", -32, -32, {}, 0, "> tbStatus: -32\n> Connection error!\n"},
    {"ShortReply", 1, 1, {0x07}, 0, "> tbStatus: 1\n> Connection error!\n"},
    {"EmptyReply", 1, 0, {}, 0, "> tbStatus: 0\n> Connection error!\n"},
};

class ReadBoardValueTest : public BoardLinkTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadBoardValueTest, GivesTheValueOrReportsTheFailure) {
    const ReadCase& c = GetParam();
    // A previous good reading stays in the reply buffer; a failed read must not show it again.
    rxBuffer[0] = 0x34;
    // Together the two old bytes would read as 0x0234, or 564, a value no case expects.
    rxBuffer[1] = 0x02;
    sim.setReply(board, 35, c.configureResult, {0});
    sim.setReply(board, 15, c.readResult, c.readReply);

    int value = -1;
    EXPECT_EQ(readOnce(&value), c.expectedOutput);
    EXPECT_EQ(value, c.expectedValue);
    // Only a good read asks the caller for the pause before the next request.
    EXPECT_EQ(lastReadGood(), c.expectedOutput.empty());
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ReadBoardValueTest, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardLinkTest, UnpluggingIsSeenOnTheNextConnect) {
    EXPECT_NE(connectBoard(), nullptr);
    sim.setPlugged(board, 0);
    EXPECT_EQ(connectBoard(), nullptr);
    // The failed connect must also have closed the handle left from the first one.
    EXPECT_EQ(sim.openHandles(), 0);
    sim.setPlugged(board, 1);
    EXPECT_NE(connectBoard(), nullptr);
}

// The board goes after the connect and no new one follows, so the read runs on a handle whose
// device is gone.
TEST_F(BoardLinkTest, ABoardPulledAfterConnectReportsAFailedRead) {
    deviceHandle = connectBoard();
    sim.setPlugged(board, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(readBoardValue(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "> tbStatus: -19\n> Connection error!\n");
}

TEST_F(BoardLinkTest, AtMostOneBoardHandleIsEverOpen) {
    int mostOpen = 0;
    for (int tick = 0; tick < 10000; ++tick) {
        deviceHandle = connectBoard();
        ASSERT_NE(deviceHandle, nullptr);
        // Checked on each tick, because a handle leaked and closed later would not show in a count
        // at the end.
        mostOpen = std::max(mostOpen, sim.openHandles());
    }
    EXPECT_EQ(mostOpen, 1);
    releaseBoard();
    EXPECT_EQ(sim.openHandles(), 0);
    EXPECT_EQ(deviceHandle, nullptr);
}

}  // namespace
