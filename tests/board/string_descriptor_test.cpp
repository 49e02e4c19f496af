/*
 * Checks readStringDescriptor on an open simulated board. It first uses the library's own string
 * reader and, where that gives nothing usable, requests the descriptor itself and decodes the
 * reply. The fixture opens the board and clears the recorded transfers, so what a test finds on
 * the wire comes from its own call. The decoding table covers malformed lengths, characters beyond
 * eight bits and small buffers.
 */
#include <cstring>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "device_lookup.h"

namespace {

class StringDescriptorTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        board = sim.resetWithOneBoard();
        // A fatal check, so that the test body does not run without a handle.
        ASSERT_EQ(findAndOpenDevice(&handle, 0x16D0, 0x0753), OPEN_OK);
        sim.clearTransfers();
    }
    void TearDown() override { usblib::usb_close(handle); }

    int board = 0;
    usb_dev_handle* handle = nullptr;
};

TEST_F(StringDescriptorTest, TakesTheLibrarysOwnReaderWhenItWorks) {
    sim.setManufacturer(board, "Olimex Ltd.");
    char text[64];
    // The count leaves out the terminating zero.
    EXPECT_EQ(readStringDescriptor(handle, 1, text, sizeof text), 11);
    EXPECT_STREQ(text, "Olimex Ltd.");
    EXPECT_TRUE(sim.transfers().empty()) << "no descriptor request of our own";
}

TEST_F(StringDescriptorTest, FallbackRequestGoesOutWithTheStandardFields) {
    sim.setStringRaw(board, {4, 3, 'A', 0});
    char text[64];
    readStringDescriptor(handle, 2, text, sizeof text);
    const auto wire = sim.transfers();
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].requestType, 0x80);
    EXPECT_EQ(wire[0].request, 6);
    // The descriptor type 3 is in the high byte and the string index 2, as passed above, in the
    // low byte.
    EXPECT_EQ(wire[0].value, 0x0302);
    EXPECT_EQ(wire[0].index, 0x0409);
    EXPECT_EQ(wire[0].length, 256);
    EXPECT_EQ(wire[0].timeout, 5000);
}

TEST_F(StringDescriptorTest, AFailedTransferGivesItsError) {
    sim.setStringError(board, -110);
    char text[64] = "unchanged";
    EXPECT_EQ(readStringDescriptor(handle, 1, text, sizeof text), -110);
}

struct DecodeCase {
    const char* name;
    std::vector<unsigned char> reply;
    int bufferSize;
    int expectedCount;
    std::string expectedText;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The first two bytes are length and type; characters follow as two bytes each. The smaller of the
// length byte and the bytes received counts: {255, 3, ...} with 6 bytes received gives (6 - 2) / 2
// = 2 characters. An odd length of 5 gives 1. One place in the buffer is kept for the terminating
// zero, so a size of 3 holds 2 characters. Units above 0xFF, such as 0x20AC, become a question
// mark.
const DecodeCase decodeCases[] = {
    {"Ascii", {10, 3, 'A', 0, 'B', 0, 'C', 0, 'D', 0}, 64, 4, "ABCD"},
    {"TypeByteNotString", {6, 2, 'A', 0, 'B', 0}, 64, 0, ""},
    {"NoReply", {}, 64, 0, ""},
    {"OneByte", {2}, 64, 0, ""},
    {"HeaderOnly", {2, 3}, 64, 0, ""},
    {"LengthByteBeyondTransfer", {255, 3, 'A', 0, 'B', 0}, 64, 2, "AB"},
    {"LengthByteShorterThanTransfer", {4, 3, 'A', 0, 'B', 0}, 64, 1, "A"},
    {"OddLengthDropsTheHalfUnit", {5, 3, 'A', 0, 'B'}, 64, 1, "A"},
    {"HighByteBecomesQuestionMark", {8, 3, 0xAC, 0x20, 'x', 0, 0x00, 0x01}, 64, 3, "?x?"},
    {"Latin1Kept", {4, 3, 0xE9, 0}, 64, 1, "\xE9"},
    {"BufferSizeBounds", {10, 3, 'A', 0, 'B', 0, 'C', 0, 'D', 0}, 3, 2, "AB"},
    {"BufferOfOne", {10, 3, 'A', 0, 'B', 0}, 1, 0, ""},
};

class StringDecodeTest : public StringDescriptorTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(StringDecodeTest, DecodesUtf16LittleEndianAsEightBitText) {
    const DecodeCase& c = GetParam();
    sim.setStringRaw(board, c.reply);

    char buffer[80];
    // The filler makes both a missing terminating zero and a write past `bufferSize` visible.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(readStringDescriptor(handle, 1, buffer, c.bufferSize), c.expectedCount);
    EXPECT_EQ(std::string(buffer), c.expectedText);
    for (size_t i = c.bufferSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << "written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, StringDecodeTest, ::testing::ValuesIn(decodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
