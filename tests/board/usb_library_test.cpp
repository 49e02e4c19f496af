/*
 * Checks how the USB entries are bound to a library at run time and what they do when some or all
 * of them are missing. The first tests use the full simulated library, then a library name that
 * cannot be loaded. The last fixture binds a library with only part of the entries, to show that
 * each one falls back on its own. The bindings are shared by the whole process, so the last
 * fixture unbinds before and after its test.
 */
#include <algorithm>
#include <string>

#include "board_fixture.h"
#include "device_lookup.h"
#include "usb_fallbacks.h"

namespace {

class UsbLibraryTest : public BoardFixture {};

TEST_F(UsbLibraryTest, BindsEveryEntryByNameAndInitialisesOnce) {
    for (const char* name : allEntries) EXPECT_TRUE(isUsbEntryBound(name)) << name;

    // Taken after the fixture's own set-up, so only calls made by the five connects could raise
    // it.
    const int initCalls = sim.initCalls();
    for (int tick = 0; tick < 5; ++tick) connectBoard();
    EXPECT_EQ(sim.initCalls(), initCalls) << "the library is initialised once, not on every tick";
}

TEST_F(UsbLibraryTest, ForwardsToTheLibrary) {
    EXPECT_EQ(usblib::usb_find_busses(), 0);
    EXPECT_EQ(usblib::usb_get_busses(), nullptr) << "the scripted world has no busses";
    EXPECT_STREQ(usblib::usb_strerror(), "simulated board");
}

TEST_F(UsbLibraryTest, MissingLibraryGivesEveryFallbackAndNoBoard) {
    // Releasing comes first, while the entry that closes a handle is still bound.
    releaseBoard();
    unbindUsbLibrary();
    EXPECT_FALSE(bindUsbLibrary("libusb-not-installed.so.4"));
    for (const char* name : allEntries) EXPECT_FALSE(isUsbEntryBound(name)) << name;

    const auto table = fallbacks();
    ASSERT_EQ(table.size(), static_cast<size_t>(USB_ENTRY_COUNT - 1)) << "all forwarding entries but usb_init";
    for (const auto& entry : table) EXPECT_EQ(entry.call(), entry.expected) << entry.name;

    testing::internal::CaptureStdout();
    EXPECT_EQ(connectBoard(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A load that fails must leave the working bindings alone, so a board can still be found
// afterwards.
TEST_F(UsbLibraryTest, AFailedLoadKeepsTheEntriesBoundBefore) {
    EXPECT_FALSE(bindUsbLibrary("libusb-not-installed.so.4"));
    EXPECT_TRUE(isUsbEntryBound("usb_open"));
    sim.resetWithOneBoard();
    EXPECT_NE(connectBoard(), nullptr);
}

class MinimalLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries the small library lacks would otherwise stay bound to an earlier library, as a
        // bind may not clear them.
        unbindUsbLibrary();
        ASSERT_TRUE(bindUsbLibrary(MINIMAL_USB_LIBRARY));
        board = minimal.resetWithOneBoard();
    }
    void TearDown() override {
        // The handle is closed through the bound entries, so it has to go before they do.
        releaseBoard();
        unbindUsbLibrary();
    }
    // Names the same library that SetUp binds, so the board set up here is the one the link finds.
    SimBoard minimal{MINIMAL_USB_LIBRARY};
    int board = 0;
};

TEST_F(MinimalLibraryTest, MissingEntriesFallBackWhileThePresentOnesWork) {
    const char* present[] = {"usb_open",        "usb_close",        "usb_control_msg",
                             "usb_find_busses", "usb_find_devices", "usb_get_busses"};
    for (const char* name : allEntries) {
        // Compares the text, as equal names may be stored at different addresses.
        const bool expected = std::find_if(std::begin(present), std::end(present),
                                           [&](const char* p) { return std::string(p) == name; }) != std::end(present);
        EXPECT_EQ(isUsbEntryBound(name), expected) << name;
    }
    EXPECT_EQ(usblib::usb_strerror(), nullptr);
    EXPECT_EQ(usblib::usb_get_version(), nullptr);

    // Without the library's string reader the board answers the descriptor request.
    EXPECT_NE(connectBoard(), nullptr);
    const auto wire = minimal.transfers();
    ASSERT_FALSE(wire.empty());
    // The descriptor request is the last transfer of a successful connect.
    EXPECT_EQ(wire.back().request, 6);
}

}  // namespace
