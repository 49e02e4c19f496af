// Run-time binding of the libusb 0.1 API.
//
// The library is loaded by file name and never linked, so the program runs
// where it is missing. Each entry below forwards to the library's function of
// the same name while that entry is bound and gives a fixed result otherwise.
#pragma once

#include <cstddef>

#include "usb_abi.h"

namespace usblib {

#define USB_ENTRY(R, name, params, args, fallback) R name params;
#define USB_VOID_ENTRY(name, params, args) void name params;
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"

}  // namespace usblib

// Loads the platform's libusb 0.1 library by name (platformUsbLibraryName()
// in dynamic_library.h) and binds every entry. Once a library has been bound
// (and usb_init called), later calls do nothing; while none could be loaded,
// every call tries again.
void loadUsbLibrary();

// Loads the named library and binds all entries from it, overwriting the
// table, then calls its usb_init when it has one. When the library cannot be
// loaded the table keeps what it held. Returns whether the library loaded.
// Lets tests bind a missing library or one that lacks entries.
bool bindUsbLibrary(const char* fileName);

// Empties the table, as at start. For tests.
void unbindUsbLibrary();

// Number of entries in the table and whether the named one is bound now.
constexpr int USB_ENTRY_COUNT = 35;
bool isUsbEntryBound(const char* name);
