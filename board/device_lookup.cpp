/*
 * Walks the busses for a device with the wanted ids and hands over the first that opens and passes
 * a manufacturer string check. Handles that fail the check are closed here; the one stored in
 * *handle is the caller's to close. The string reader tries the library's own call first and falls
 * back to a raw descriptor request. The USB library must be bound beforehand, as connectBoard does
 * with loadUsbLibrary.
 */
#include "device_lookup.h"

#include <algorithm>

#include "usb_library.h"

namespace {

constexpr int DESCRIPTOR_IN = 0x80;  // device-to-host, standard, device
constexpr int GET_DESCRIPTOR = 0x06;
constexpr int STRING_DESCRIPTOR = 0x03;
constexpr int LANGID_US_ENGLISH = 0x0409;

bool matches(const struct usb_device& device, int vendorId, int productId) {
    return (vendorId == 0 || vendorId == device.descriptor.idVendor) &&
           (productId == 0 || productId == device.descriptor.idProduct);
}

// The device answers for its manufacturer string, or has none to give.
bool answersForManufacturer(usb_dev_handle* handle, const struct usb_device& device) {
    if (device.descriptor.iManufacturer == 0) return true;
    char manufacturer[256];
    return readStringDescriptor(handle, device.descriptor.iManufacturer, manufacturer, sizeof manufacturer) >= 0;
}

}  // namespace

int findAndOpenDevice(usb_dev_handle** handle, int vendorId, int productId) {
    usblib::usb_find_busses();
    usblib::usb_find_devices();

    // Once a matching device has failed, OPEN_ERR_ACCESS stays, even if the devices after it don't
    // match; only a later success overrides it.
    int result = OPEN_ERR_NOTFOUND;
    for (usb_bus* bus = usblib::usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device* device = bus->devices; device; device = device->next) {
            if (!matches(*device, vendorId, productId)) continue;

            usb_dev_handle* opened = usblib::usb_open(device);
            if (!opened) {
                result = OPEN_ERR_ACCESS;
                continue;
            }
            if (answersForManufacturer(opened, *device)) {
                *handle = opened;
                return OPEN_OK;
            }
            // Must be closed before moving on, since *handle is never set to it and nobody else
            // could close it.
            usblib::usb_close(opened);
            result = OPEN_ERR_ACCESS;
        }
    }
    return result;
}

int readStringDescriptor(usb_dev_handle* handle, int index, char* buffer, int bufferSize) {
    // Not even the terminator fits, so the buffer stays untouched.
    if (bufferSize <= 0) return 0;

    int simple = usblib::usb_get_string_simple(handle, index, buffer, static_cast<size_t>(bufferSize));
    if (simple >= 0) return simple;

    // The library's own reader failed: ask for the descriptor in US English.
    unsigned char reply[256];
    // The descriptor type goes in the high byte of the value: index 1 gives 0x0301.
    int received = usblib::usb_control_msg(handle,
                                           /* requestType */ DESCRIPTOR_IN,
                                           /* request     */ GET_DESCRIPTOR,
                                           /* value       */ (STRING_DESCRIPTOR << 8) + index,
                                           /* index       */ LANGID_US_ENGLISH, reinterpret_cast<char*>(reply),
                                           sizeof reply, USB_TIMEOUT_MS);
    if (received < 0) return received;
    // A malformed reply counts as an empty string, not an error, so answersForManufacturer accepts
    // the device.
    if (received < 2 || reply[1] != STRING_DESCRIPTOR) {
        buffer[0] = '\0';
        return 0;
    }

    // UTF-16LE units after the 2-byte header; anything outside ISO 8859-1 becomes '?'.
    const int length = std::min<int>(reply[0], received);
    // Unit 0 is the header: a 10-byte reply gives 5 units and 4 characters; an odd last byte is
    // dropped.
    const int units = length / 2;
    int written = 0;
    for (int unit = 1; unit < units && written < bufferSize - 1; ++unit) {
        const unsigned char low = reply[2 * unit];
        const unsigned char high = reply[2 * unit + 1];
        buffer[written++] = high != 0 ? '?' : static_cast<char>(low);
    }
    buffer[written] = '\0';
    return written;
}
