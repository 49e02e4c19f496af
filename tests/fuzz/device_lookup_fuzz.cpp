// Builds arbitrary bus and device lists in the simulated library from the
// input and runs the device lookup over them.
//
// Input: byte 0 = number of busses (mod 8), then one 6-byte record per device:
// bus, vendor (2 bytes, little-endian; bit 7 of the bus byte picks the board's
// vendor id instead), product selector, manufacturer index, behaviour flags.
#include <cstdint>
#include <cstdlib>

#include "board_link.h"
#include "device_lookup.h"
#include "sim_board.h"
#include "usb_library.h"

namespace {

enum Flags : uint8_t {
    OPEN_FAILS = 1,
    STRING_FAILS = 2,
    UNPLUGGED = 4,
    BAD_STRING_TYPE = 8,
    WANT_ANY_VENDOR = 16,
    WANT_ANY_PRODUCT = 32,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SimBoard sim;
    static const bool bound = (loadUsbLibrary(), true);
    (void)bound;
    if (size < 1) return 0;

    sim.reset();
    const int busses = data[0] % 8;
    for (int b = 0; b < busses; ++b) sim.addBus();

    int wantVendor = BOARD_VENDOR_ID, wantProduct = BOARD_PRODUCT_ID;
    int matching = 0;
    for (size_t at = 1; at + 6 <= size && busses > 0; at += 6) {
        const uint8_t* r = data + at;
        const int vendor = (r[0] & 0x80) ? BOARD_VENDOR_ID : r[1] | (r[2] << 8);
        const int product = (r[3] & 1) ? BOARD_PRODUCT_ID : r[3] * 257;
        const int device = sim.addDevice((r[0] & 0x7F) % busses, vendor, product, r[4]);
        const uint8_t flags = r[5];
        sim.setOpenFails(device, flags & OPEN_FAILS);
        if (flags & STRING_FAILS) sim.setStringError(device, -110);
        if (flags & BAD_STRING_TYPE) sim.setStringRaw(device, {4, 2, 'x', 0});
        sim.setPlugged(device, !(flags & UNPLUGGED));
        if (flags & WANT_ANY_VENDOR) wantVendor = 0;
        if (flags & WANT_ANY_PRODUCT) wantProduct = 0;
        matching += !(flags & UNPLUGGED);
    }

    auto* const untouched = reinterpret_cast<usb_dev_handle*>(0x10);
    usb_dev_handle* handle = untouched;
    const int result = findAndOpenDevice(&handle, wantVendor, wantProduct);
    switch (result) {
        case OPEN_OK:
            if (handle == untouched || handle == nullptr || sim.openHandles() != 1) std::abort();
            usblib::usb_close(handle);
            break;
        case OPEN_ERR_ACCESS:
        case OPEN_ERR_NOTFOUND:
            if (handle != untouched || sim.openHandles() != 0) std::abort();
            if (result == OPEN_ERR_ACCESS && matching == 0) std::abort();
            break;
        default:
            std::abort();
    }
    sim.clearTransfers();
    return 0;
}
