// Every entry of the libusb binding table, and what each forwarding entry
// gives while it is unbound.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "usb_library.h"

// Every entry of the table, in lookup order.
inline const char* const allEntries[] = {"usb_open",
                                         "usb_close",
                                         "usb_get_string",
                                         "usb_get_string_simple",
                                         "usb_get_descriptor_by_endpoint",
                                         "usb_get_descriptor",
                                         "usb_bulk_write",
                                         "usb_bulk_read",
                                         "usb_interrupt_write",
                                         "usb_interrupt_read",
                                         "usb_control_msg",
                                         "usb_set_configuration",
                                         "usb_claim_interface",
                                         "usb_release_interface",
                                         "usb_set_altinterface",
                                         "usb_resetep",
                                         "usb_clear_halt",
                                         "usb_reset",
                                         "usb_strerror",
                                         "usb_init",
                                         "usb_set_debug",
                                         "usb_find_busses",
                                         "usb_find_devices",
                                         "usb_device",
                                         "usb_get_busses",
                                         "usb_install_service_np",
                                         "usb_uninstall_service_np",
                                         "usb_install_driver_np",
                                         "usb_get_version",
                                         "usb_isochronous_setup_async",
                                         "usb_bulk_setup_async",
                                         "usb_interrupt_setup_async",
                                         "usb_submit_async",
                                         "usb_reap_async",
                                         "usb_free_async"};
// This compares counts only: 35 pointers divided by the size of one pointer must equal
// USB_ENTRY_COUNT, so adding or dropping a name on one side alone stops the build. It can't catch
// a misspelt or swapped name, so the order still has to be kept by hand.
static_assert(sizeof allEntries / sizeof *allEntries == USB_ENTRY_COUNT);

// What each forwarding entry gives while it is unbound.
struct Fallback {
    // Points at a string literal and owns nothing. The spelling matches allEntries, so match rows
    // by text, not by pointer.
    const char* name;
    // Takes no arguments because each lambda carries its own. Results are widened to intptr_t so
    // that entries returning int and entries returning pointers fit one table.
    std::function<intptr_t()> call;
    // -2 for the entries that return an int, 0 for those that return a pointer, where it means
    // null, and 0 for usb_set_debug.
    intptr_t expected;
};

// Makes a pointer result comparable with Fallback::expected; a null pointer comes out as 0 on the
// usual platforms.
inline intptr_t pointerValue(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

// Builds a fresh table on each call, in the order of allEntries. usb_init has no row, so there are
// 34 rows for 35 names, and the two lists can't be paired by index: usb_set_debug is at 20 there
// but at 19 here.
inline std::vector<Fallback> fallbacks() {
    // Each lambda that uses this buffer captures its own copy of the array, so a write through one
    // row can't show up in another. The length 8 passed in the calls must stay equal to this size.
    char text[8] = {};
    // Also copied into each lambda. The setup and free rows pass the address of their own copy,
    // while the submit and reap rows pass the null value, so nothing set up by one row reaches
    // another.
    void* context = nullptr;
    // The lambdas copy this address, but context itself ends when fallbacks() returns. The handle
    // is therefore just a non-null value, and the rows must run only while the entries are
    // unbound.
    auto* h = reinterpret_cast<usb_dev_handle*>(&context);  // never dereferenced while unbound
    // Lambdas are mutable where the call needs a writable buffer or context, since copies captured
    // by value are otherwise const. The braces in intptr_t{...} reject a narrowing conversion, and
    // an int of -2 stays -2 when widened.
    return {
        {"usb_open", [=] { return pointerValue(usblib::usb_open(nullptr)); }, 0},
        {"usb_close", [=] { return intptr_t{usblib::usb_close(h)}; }, -2},
        {"usb_get_string", [=]() mutable { return intptr_t{usblib::usb_get_string(h, 1, 0x409, text, 8)}; }, -2},
        {"usb_get_string_simple", [=]() mutable { return intptr_t{usblib::usb_get_string_simple(h, 1, text, 8)}; }, -2},
        {"usb_get_descriptor_by_endpoint",
         [=]() mutable { return intptr_t{usblib::usb_get_descriptor_by_endpoint(h, 0, 1, 0, text, 8)}; }, -2},
        {"usb_get_descriptor", [=]() mutable { return intptr_t{usblib::usb_get_descriptor(h, 1, 0, text, 8)}; }, -2},
        {"usb_bulk_write", [=] { return intptr_t{usblib::usb_bulk_write(h, 1, text, 8, 10)}; }, -2},
        {"usb_bulk_read", [=]() mutable { return intptr_t{usblib::usb_bulk_read(h, 1, text, 8, 10)}; }, -2},
        {"usb_interrupt_write", [=] { return intptr_t{usblib::usb_interrupt_write(h, 1, text, 8, 10)}; }, -2},
        {"usb_interrupt_read", [=]() mutable { return intptr_t{usblib::usb_interrupt_read(h, 1, text, 8, 10)}; }, -2},
        {"usb_control_msg", [=]() mutable { return intptr_t{usblib::usb_control_msg(h, 0xC0, 15, 1, 0, text, 8, 10)}; },
         -2},
        {"usb_set_configuration", [=] { return intptr_t{usblib::usb_set_configuration(h, 1)}; }, -2},
        {"usb_claim_interface", [=] { return intptr_t{usblib::usb_claim_interface(h, 0)}; }, -2},
        {"usb_release_interface", [=] { return intptr_t{usblib::usb_release_interface(h, 0)}; }, -2},
        {"usb_set_altinterface", [=] { return intptr_t{usblib::usb_set_altinterface(h, 0)}; }, -2},
        {"usb_resetep", [=] { return intptr_t{usblib::usb_resetep(h, 1)}; }, -2},
        {"usb_clear_halt", [=] { return intptr_t{usblib::usb_clear_halt(h, 1)}; }, -2},
        {"usb_reset", [=] { return intptr_t{usblib::usb_reset(h)}; }, -2},
        {"usb_strerror", [] { return pointerValue(usblib::usb_strerror()); }, 0},
        {"usb_set_debug",
         [] {
             // This entry gives no result to compare, so the row supplies the 0 itself and shows
             // only that the unbound call returns.
             usblib::usb_set_debug(3);
             return intptr_t{0};
         },
         0},
        {"usb_find_busses", [] { return intptr_t{usblib::usb_find_busses()}; }, -2},
        {"usb_find_devices", [] { return intptr_t{usblib::usb_find_devices()}; }, -2},
        {"usb_device", [=] { return pointerValue(usblib::usb_device(h)); }, 0},
        {"usb_get_busses", [] { return pointerValue(usblib::usb_get_busses()); }, 0},
        {"usb_install_service_np", [] { return intptr_t{usblib::usb_install_service_np()}; }, -2},
        {"usb_uninstall_service_np", [] { return intptr_t{usblib::usb_uninstall_service_np()}; }, -2},
        {"usb_install_driver_np", [] { return intptr_t{usblib::usb_install_driver_np("x.inf")}; }, -2},
        {"usb_get_version", [] { return pointerValue(usblib::usb_get_version()); }, 0},
        {"usb_isochronous_setup_async",
         [=]() mutable { return intptr_t{usblib::usb_isochronous_setup_async(h, &context, 0x81, 8)}; }, -2},
        {"usb_bulk_setup_async", [=]() mutable { return intptr_t{usblib::usb_bulk_setup_async(h, &context, 0x81)}; },
         -2},
        {"usb_interrupt_setup_async",
         [=]() mutable { return intptr_t{usblib::usb_interrupt_setup_async(h, &context, 0x81)}; }, -2},
        {"usb_submit_async", [=]() mutable { return intptr_t{usblib::usb_submit_async(context, text, 8)}; }, -2},
        {"usb_reap_async", [=] { return intptr_t{usblib::usb_reap_async(context, 10)}; }, -2},
        {"usb_free_async", [=]() mutable { return intptr_t{usblib::usb_free_async(&context)}; }, -2},
    };
}
