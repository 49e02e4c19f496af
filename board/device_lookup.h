// Finding and opening a USB device by its ids, and reading string descriptors.
#pragma once

#include "usb_abi.h"

// Results of findAndOpenDevice. The value 2 is not used.
enum {
    OPEN_OK = 0,
    OPEN_ERR_ACCESS = 1,    // a matching device failed to open or to give its manufacturer string
    OPEN_ERR_NOTFOUND = 3,  // no device matched
};

constexpr int USB_TIMEOUT_MS = 5000;

// Rescans all busses and opens the first device with the given ids (0 matches
// any id) that opens and answers for its manufacturer string. On OPEN_OK the
// handle is stored in *handle; otherwise *handle is left untouched.
int findAndOpenDevice(usb_dev_handle** handle, int vendorId, int productId);

// Reads string descriptor `index` as 8-bit text into buffer (always
// terminated). Returns the number of characters written, or the negative
// error of the failed transfer.
int readStringDescriptor(usb_dev_handle* handle, int index, char* buffer, int bufferSize);
