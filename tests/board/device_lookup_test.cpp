/*
 * Checks which device findAndOpenDevice picks, what it returns when none will do, and which
 * handles stay open. A table describes simulated busses and devices; the parameterised test builds
 * them, runs the lookup and recognises the winner by a string that is unique to each device. Two
 * further tests cover how the manufacturer string is used: whether it is read at all and whether
 * its text matters.
 */
#include "device_lookup.h"

#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

constexpr int VID = 0x16D0;
constexpr int PID = 0x0753;

// The defaults describe a healthy device, so a table row spells out only what is wrong: a fourth
// value of false makes opening fail, a fifth makes the string read fail, a sixth unplugs it.
struct SimDevice {
    int bus;
    int vendorId, productId;
    bool opens = true;
    bool givesString = true;
    bool plugged = true;
};

// `busses` must exceed the highest `bus` among the devices, as the busses are added first and the
// devices refer to them by index.
struct LookupCase {
    const char* name;
    int busses;
    std::vector<SimDevice> devices;
    int wantVendor, wantProduct;
    int expectedResult;
    int expectedWinner;  // index into devices, -1 for none
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// A wanted id of 0 matches any device. In BussesInListOrder the device listed second wins because
// it sits on bus 0, which is searched before bus 1. A device that matches but fails to open or to
// give its string does not end the search; it only turns the final result from not found into an
// access error.
const LookupCase lookupCases[] = {
    {"NoBusses", 0, {}, VID, PID, OPEN_ERR_NOTFOUND, -1},
    {"EmptyBus", 1, {}, VID, PID, OPEN_ERR_NOTFOUND, -1},
    {"OnlyOtherDevices", 1, {{0, 0x046D, 0xC52B}, {0, VID, 0x0001}, {0, 0x0001, PID}}, VID, PID, OPEN_ERR_NOTFOUND, -1},
    {"TheBoard", 1, {{0, 0x046D, 0xC52B}, {0, VID, PID}}, VID, PID, OPEN_OK, 1},
    {"FirstOfTwoBoards", 1, {{0, VID, PID}, {0, VID, PID}}, VID, PID, OPEN_OK, 0},
    {"BoardOnSecondBus", 2, {{0, 0x046D, 0xC52B}, {1, VID, PID}}, VID, PID, OPEN_OK, 1},
    {"BussesInListOrder", 2, {{1, VID, PID}, {0, VID, PID}}, VID, PID, OPEN_OK, 1},
    {"VendorZeroMatchesAny", 1, {{0, 0x046D, 0xC52B}, {0, 0x1234, PID}}, 0, PID, OPEN_OK, 1},
    {"ProductZeroMatchesAny", 1, {{0, 0x046D, 0xC52B}, {0, VID, 0x4321}}, VID, 0, OPEN_OK, 1},
    {"BothZeroTakesTheFirstDevice", 1, {{0, 0x046D, 0xC52B}, {0, VID, PID}}, 0, 0, OPEN_OK, 0},
    {"UnpluggedBoard", 1, {{0, VID, PID, true, true, false}}, VID, PID, OPEN_ERR_NOTFOUND, -1},
    {"OpenFails", 1, {{0, VID, PID, false}}, VID, PID, OPEN_ERR_ACCESS, -1},
    {"StringFails", 1, {{0, VID, PID, true, false}}, VID, PID, OPEN_ERR_ACCESS, -1},
    {"OpenFailsThenGoodBoard", 1, {{0, VID, PID, false}, {0, VID, PID}}, VID, PID, OPEN_OK, 1},
    {"StringFailsThenGoodBoard", 2, {{0, VID, PID, true, false}, {1, VID, PID}}, VID, PID, OPEN_OK, 1},
    {"AccessErrorStaysAfterLaterMismatches",
     2,
     {{0, VID, PID, false}, {0, 0x046D, 0xC52B}, {1, 1, 2}},
     VID,
     PID,
     OPEN_ERR_ACCESS,
     -1},
};

class DeviceLookupTest : public BoardFixture, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(DeviceLookupTest, FindsTheFirstMatchingDeviceThatAnswers) {
    const LookupCase& c = GetParam();
    for (int b = 0; b < c.busses; ++b) sim.addBus();
    std::vector<int> numbers;
    for (const SimDevice& d : c.devices) {
        const int n = sim.addDevice(d.bus, d.vendorId, d.productId, 1);
        // The size before the push is the device's index in the table, so the text can be compared
        // with `expectedWinner` below.
        sim.setManufacturer(n, ("device " + std::to_string(numbers.size())).c_str());
        sim.setOpenFails(n, !d.opens);
        if (!d.givesString) sim.setStringError(n, -32);
        sim.setPlugged(n, d.plugged);
        numbers.push_back(n);
    }

    // A marker that is never dereferenced. Unlike null, it tells a handle that was left alone from
    // one that was cleared.
    auto* const untouched = reinterpret_cast<usb_dev_handle*>(0x1);
    usb_dev_handle* handle = untouched;
    EXPECT_EQ(findAndOpenDevice(&handle, c.wantVendor, c.wantProduct), c.expectedResult);

    if (c.expectedWinner < 0) {
        EXPECT_EQ(handle, untouched) << "the output handle is left alone on failure";
        EXPECT_EQ(sim.openHandles(), 0) << "rejected devices are closed";
        return;
    }
    // Must stop the test here, since the marker would otherwise be passed to the library as a real
    // handle.
    ASSERT_NE(handle, untouched);
    char text[32];
    ASSERT_GE(usblib::usb_get_string_simple(handle, 1, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "device " + std::to_string(c.expectedWinner));
    EXPECT_EQ(sim.openHandles(), 1) << "only the winner stays open";
    // A successful lookup leaves the open handle to its caller, who has to close it.
    usblib::usb_close(handle);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLookupTest, ::testing::ValuesIn(lookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ManufacturerStringTest : public BoardFixture {};

TEST_F(ManufacturerStringTest, ADeviceWithoutManufacturerIndexIsTakenWithoutAStringRead) {
    const int board = sim.resetWithOneBoard(/*iManufacturer*/ 0);
    sim.setStringError(board, -32);  // would fail if it were asked
    usb_dev_handle* handle = nullptr;
    EXPECT_EQ(findAndOpenDevice(&handle, VID, PID), OPEN_OK);
    EXPECT_NE(handle, nullptr);
    // The error set above shows only if the string is read; the counter confirms that it was not.
    EXPECT_EQ(sim.stringReads(), 0);
    usblib::usb_close(handle);
}

TEST_F(ManufacturerStringTest, TheTextItselfIsNotCompared) {
    const int board = sim.resetWithOneBoard();
    // Its length of 2 covers just the header, so the text has no characters, yet the device is
    // accepted.
    sim.setStringRaw(board, {2, 3});  // an empty string descriptor
    usb_dev_handle* handle = nullptr;
    EXPECT_EQ(findAndOpenDevice(&handle, VID, PID), OPEN_OK);
    EXPECT_GT(sim.stringReads(), 0);
    usblib::usb_close(handle);
}

}  // namespace
