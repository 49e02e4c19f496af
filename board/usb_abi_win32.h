// The libusb-win32 (libusb0.dll) structures: byte-packed, with 512-byte path
// fields. Only the records the program walks are declared in full.
#pragma once

#include <cstddef>

extern "C" {

// This length fixes where each field behind a path array lies: with any other value the 64-bit
// checks at the end of the header (536 and 528) fail to compile.
#define LIBUSB_PATH_MAX 512

#pragma pack(push, 1)

struct usb_device_descriptor {
    unsigned char bLength;
    unsigned char bDescriptorType;
    unsigned short bcdUSB;
    unsigned char bDeviceClass;
    unsigned char bDeviceSubClass;
    unsigned char bDeviceProtocol;
    unsigned char bMaxPacketSize0;
    unsigned short idVendor;
    unsigned short idProduct;
    unsigned short bcdDevice;
    unsigned char iManufacturer;
    unsigned char iProduct;
    unsigned char iSerialNumber;
    unsigned char bNumConfigurations;
};

struct usb_config_descriptor;  // not walked by the program
struct usb_bus;

// In 64-bit the descriptor's 18 bytes start at 536, so config lies at 554. Default alignment would
// move it to 560, which is why the packing has to enclose these records.
struct usb_device {
    struct usb_device *next, *prev;
    char filename[LIBUSB_PATH_MAX];
    struct usb_bus* bus;
    struct usb_device_descriptor descriptor;
    struct usb_config_descriptor* config;
    void* dev;
    unsigned char devnum;
    unsigned char num_children;
    struct usb_device** children;
};

// unsigned long has 4 bytes on Windows even in 64-bit: location lies at 536 and root_dev, packed,
// directly behind it at 540.
struct usb_bus {
    struct usb_bus *next, *prev;
    char dirname[LIBUSB_PATH_MAX];
    struct usb_device* devices;
    unsigned long location;
    struct usb_device* root_dev;
};

#pragma pack(pop)

struct usb_dev_handle;
typedef struct usb_dev_handle usb_dev_handle;

}  // extern "C"

// Ten single bytes and four 2-byte fields: 10 + 8 = 18, with no padding.
static_assert(sizeof(usb_device_descriptor) == 18, "device descriptor is 18 bytes on the wire");
static_assert(offsetof(usb_device, filename) == 2 * sizeof(void*), "usb_device.filename");
static_assert(offsetof(usb_device, descriptor) == 2 * sizeof(void*) + LIBUSB_PATH_MAX + sizeof(void*),
              "usb_device.descriptor (536 in 64-bit)");
static_assert(offsetof(usb_bus, devices) == 2 * sizeof(void*) + LIBUSB_PATH_MAX, "usb_bus.devices (528 in 64-bit)");
#if defined(_WIN64)
static_assert(offsetof(usb_device, descriptor) == 536, "libusb-win32 64-bit layout");
static_assert(offsetof(usb_bus, devices) == 528, "libusb-win32 64-bit layout");
#endif
