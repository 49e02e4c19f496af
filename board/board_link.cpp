#include "board_link.h"

#include <cstdio>

#include "device_lookup.h"
#include "usb_library.h"

DeviceHandle deviceHandle = nullptr;
int32_t tbStatus = 0;
unsigned char rxBuffer[8] = {};
int32_t lastAdcValue = 0;

namespace {

constexpr int VENDOR_IN = 0xC0;  // device-to-host, vendor, device
constexpr int ADC_VALUE_BYTES = 2;

// The handle opened by the last connectBoard; closed before the next lookup.
DeviceHandle openBoard = nullptr;

}  // namespace

void releaseBoard() {
    if (!openBoard) return;
    usblib::usb_close(openBoard);
    if (deviceHandle == openBoard) deviceHandle = nullptr;
    openBoard = nullptr;
}

DeviceHandle connectBoard() {
    releaseBoard();
    DeviceHandle handle = nullptr;
    loadUsbLibrary();
    findAndOpenDevice(&handle, BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
    openBoard = handle;
    return handle;
}

void startAdc(DeviceHandle handle, int reference) {
    tbStatus = usblib::usb_control_msg(handle,
                                       /* requestType */ VENDOR_IN,
                                       /* request     */ REQ_ADC_INIT,
                                       /* value       */ (reference & 0xFF) * 256 + 7,
                                       /* index       */ 0, reinterpret_cast<char*>(rxBuffer), sizeof rxBuffer,
                                       USB_TIMEOUT_MS);
}

int sampleAdcChannel(DeviceHandle handle, int channel) {
    tbStatus = usblib::usb_control_msg(handle,
                                       /* requestType */ VENDOR_IN,
                                       /* request     */ REQ_ADC_READ,
                                       /* value       */ channel & 0xFF,
                                       /* index       */ 0, reinterpret_cast<char*>(rxBuffer), sizeof rxBuffer,
                                       USB_TIMEOUT_MS);
    return rxBuffer[1] * 256 + rxBuffer[0];
}

void reportFailedRead(std::FILE* report, int status) {
    std::fprintf(report, "> tbStatus: %d\n", status);
    std::fprintf(report, "> Connection error!\n");
    std::fflush(report);
}

int readBoardValue(std::FILE* report) {
    startAdc(deviceHandle, ADC_REFERENCE);
    lastAdcValue = sampleAdcChannel(deviceHandle, ADC_CHANNEL);

    // A reply without both value bytes is no reading: the buffer would still
    // hold the previous one.
    if (!lastReadGood()) {
        if (report) reportFailedRead(report, tbStatus);
        return 0;
    }
    return lastAdcValue;
}

bool lastReadGood() {
    // tbStatus holds the result of the read request, the last one sent.
    return tbStatus >= ADC_VALUE_BYTES;
}
