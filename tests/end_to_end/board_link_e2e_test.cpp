// The board link in this process against Debian's libusb 0.1 library, with
// the board emulated below the library by umockdev.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "board_link.h"
#include "device_lookup.h"
#include "dynamic_library.h"
#include "emulated_board.h"
#include "mock_environment.h"
#include "open_descriptors.h"
#include "usb_library.h"

namespace {

using Fault = EmulatedBoard::Fault;

// One testbed for the whole run: libusb 0.1 looks at /dev/bus/usb once, at
// its usb_init, and keeps its device list from scan to scan.
EmulatedBoard& emulatedBoard() {
    static EmulatedBoard* board = new EmulatedBoard;
    return *board;
}

// umockdev notices a closed node on its own thread, a moment after close().
int settledConnections(EmulatedBoard& board, int expected) {
    for (int i = 0; i < 200 && board.openConnections() != expected; ++i) usleep(10 * 1000);
    return board.openConnections();
}

class RealLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.reset();
        loadUsbLibrary();
        ASSERT_TRUE(isUsbEntryBound("usb_control_msg"));
    }
    void TearDown() override {
        releaseBoard();
        deviceHandle = nullptr;
    }

    // One tick's board work as the sampling cycle does it; returns what was printed.
    std::string tick(int* value) {
        deviceHandle = connectBoard();
        if (!deviceHandle) return "no board";
        testing::internal::CaptureStdout();
        *value = readBoardValue();
        return testing::internal::GetCapturedStdout();
    }

    EmulatedBoard& board = emulatedBoard();
};

TEST_F(RealLibraryTest, TheBoardLinkBindsTheSystemsLibrary) {
    const std::string path = loadedLibraryPath(platformUsbLibraryName());
    EXPECT_TRUE(path.rfind("/usr/lib/", 0) == 0 || path.rfind("/lib/", 0) == 0) << path;
    EXPECT_EQ(path.find("/sim/"), std::string::npos) << path;
}

TEST_F(RealLibraryTest, ReadsTheValuesTheBoardAnswers) {
    for (int raw : {0, 1, 512, 1023, 0x1234, 65535}) {
        board.setAdcValue(raw);
        int value = -1;
        EXPECT_EQ(tick(&value), "") << raw;
        EXPECT_EQ(value, raw);
    }
}

TEST_F(RealLibraryTest, BothRequestsReachTheBoardAsSent) {
    board.setAdcValue(512);
    deviceHandle = connectBoard();
    ASSERT_NE(deviceHandle, nullptr);
    board.clearTransfers();
    EXPECT_EQ(readBoardValue(), 512);

    const auto wire = board.transfers();
    ASSERT_EQ(wire.size(), 2u);
    const int expected[2][3] = {{35, 0x0007, 0}, {15, 0x0001, 2}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(wire[i].requestType, 0xC0) << i;
        EXPECT_EQ(wire[i].request, expected[i][0]) << i;
        EXPECT_EQ(wire[i].value, expected[i][1]) << i;
        EXPECT_EQ(wire[i].index, 0) << i;
        EXPECT_EQ(wire[i].length, 8) << i;
        EXPECT_EQ(wire[i].timeoutMs, 5000u) << i;
        EXPECT_EQ(wire[i].result, expected[i][2]) << i;
    }
}

TEST_F(RealLibraryTest, FollowsUnplugAndReplug) {
    int value = -1;
    board.setAdcValue(300);
    EXPECT_EQ(tick(&value), "");
    EXPECT_EQ(value, 300);

    board.unplug();
    testing::internal::CaptureStdout();
    EXPECT_EQ(connectBoard(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    board.plugIn();
    board.setAdcValue(700);
    EXPECT_EQ(tick(&value), "");
    EXPECT_EQ(value, 700);
}

// Libusb 0.1 opens a node it may not write to read-only, so the open itself
// succeeds; the first transfer, the manufacturer string, fails.
TEST_F(RealLibraryTest, WithoutAccessRightsTheBoardReadsAsNotFound) {
    board.setFault(Fault::AccessDenied);
    usb_dev_handle* handle = nullptr;
    EXPECT_EQ(findAndOpenDevice(&handle, BOARD_VENDOR_ID, BOARD_PRODUCT_ID), OPEN_ERR_ACCESS);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(connectBoard(), nullptr);
    EXPECT_EQ(settledConnections(board, 0), 0) << "the rejected device is closed";

    board.setFault(Fault::None);
    EXPECT_NE(connectBoard(), nullptr);
}

struct FailedReadCase {
    const char* name;
    Fault fault;
    int status;
    bool boardStays;
};

TEST_F(RealLibraryTest, AFailedReadPrintsTwoLinesAndGivesZero) {
    const FailedReadCase cases[] = {
        {"read request times out", Fault::ReadTimesOut, -ETIMEDOUT, true},
        {"board pulled out during the read", Fault::VanishesInRead, -ENODEV, false},
    };
    for (const auto& c : cases) {
        board.reset();
        board.setAdcValue(512);
        int value = -1;
        ASSERT_EQ(tick(&value), "") << c.name;  // leaves 512 in the reply buffer
        board.setFault(c.fault);
        EXPECT_EQ(tick(&value), "> tbStatus: " + std::to_string(c.status) + "\n> Connection error!\n") << c.name;
        EXPECT_EQ(value, 0) << c.name;

        // The next tick: the board answers again, or is simply not found.
        board.setFault(Fault::None);
        testing::internal::CaptureStdout();
        EXPECT_EQ(connectBoard() != nullptr, c.boardStays) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    }
}

TEST_F(RealLibraryTest, ReadsTheManufacturerInTheBoardsLanguage) {
    board.clearTransfers();
    ASSERT_NE(connectBoard(), nullptr);
    const auto wire = board.transfers();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].value, 0x0300);  // language ids
    EXPECT_EQ(wire[1].value, 0x0301);  // manufacturer, in the first language
    EXPECT_EQ(wire[1].index, 0x0409);
    EXPECT_GT(wire[1].result, 2);
}

// The library's own string reader gives up; the lookup then asks for the
// manufacturer in US English itself, and the board is found.
TEST_F(RealLibraryTest, FindsTheBoardWhenTheLanguageRequestStalls) {
    board.setLanguageRequestStalls(true);
    board.clearTransfers();
    char text[256];
    deviceHandle = connectBoard();
    ASSERT_NE(deviceHandle, nullptr);
    const auto wire = board.transfers();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].value, 0x0300);
    EXPECT_EQ(wire[0].result, -EPIPE);
    EXPECT_EQ(wire[1].requestType, 0x80);
    EXPECT_EQ(wire[1].request, 6);
    EXPECT_EQ(wire[1].value, 0x0301);
    EXPECT_EQ(wire[1].index, 0x0409);
    EXPECT_EQ(wire[1].length, 256);
    EXPECT_EQ(wire[1].timeoutMs, 5000u);

    EXPECT_EQ(readStringDescriptor(deviceHandle, 1, text, sizeof text),
              static_cast<int>(std::string(EmulatedBoard::MANUFACTURER).size()));
    EXPECT_STREQ(text, EmulatedBoard::MANUFACTURER);
}

// Every tick opens the board anew; what earlier ticks opened must not pile up.
TEST_F(RealLibraryTest, OpenFileDescriptorsStayFlatOverManyTicks) {
    board.setAdcValue(512);
    for (int i = 0; i < 5; ++i) deviceHandle = connectBoard();
    const int before = openFileDescriptors();
    for (int i = 0; i < 1000; ++i) {
        deviceHandle = connectBoard();
        ASSERT_NE(deviceHandle, nullptr) << "tick " << i;
        startAdc(deviceHandle, ADC_REFERENCE);
        ASSERT_EQ(sampleAdcChannel(deviceHandle, ADC_CHANNEL), 512) << "tick " << i;
        // Checked on every tick: umockdev aborts the process once too many nodes are open.
        ASSERT_EQ(openFileDescriptors(), before) << "tick " << i;
    }
    EXPECT_EQ(settledConnections(board, 1), 1) << "only the last tick's handle is open";
}

}  // namespace

int main(int argc, char** argv) {
    runUnderUmockdev(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
