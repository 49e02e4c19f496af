// Types of the libusb 0.1 API as the platform's library lays them out.
//
// Linux: the library's own header. Windows: libusb-win32 ships no header we
// can use here and its structures differ (byte-packed, 512-byte path fields),
// so they are declared in usb_abi_win32.h.
#pragma once

#ifdef _WIN32
#include "usb_abi_win32.h"
#else
#include <usb.h>
#endif

// Entries that only libusb-win32 has; usb.h does not declare them.
extern "C" {
struct usb_version {
    struct {
        int major, minor, micro, nano;
    } dll, driver;
};
}
