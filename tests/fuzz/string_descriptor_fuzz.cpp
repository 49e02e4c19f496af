// Feeds arbitrary string-descriptor replies and buffer sizes to the reader.
// Input: first byte = buffer size, the rest = the device's reply.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "board_link.h"
#include "device_lookup.h"
#include "sim_board.h"
#include "usb_library.h"

namespace {

struct World {
    World() {
        loadUsbLibrary();
        board = sim.resetWithOneBoard();
        if (findAndOpenDevice(&handle, BOARD_VENDOR_ID, BOARD_PRODUCT_ID) != OPEN_OK) std::abort();
    }
    SimBoard sim;
    int board = 0;
    usb_dev_handle* handle = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) return 0;
    const int bufferSize = data[0];
    world.sim.setStringRaw(world.board, std::vector<unsigned char>(data + 1, data + size));
    world.sim.clearTransfers();

    // Exactly the caller's size on the heap, so any write past it is caught.
    std::vector<char> buffer(bufferSize);
    const int count = readStringDescriptor(world.handle, 1, buffer.data(), bufferSize);
    if (bufferSize == 0) {
        if (count != 0) std::abort();
        return 0;
    }
    if (count < 0 || count > bufferSize - 1) std::abort();
    // Terminated right after the count; a U+0000 unit may put a zero earlier.
    if (buffer[count] != '\0') std::abort();
    return 0;
}
