/*
 * Fills one table of function pointers from a shared library at run time and generates the
 * functions that forward through it. The entry list in usb_entries.def is included again and again
 * under different macro definitions, so the table, its count, the forwarders, the binding and the
 * lookup by name all follow the same list. Binding writes the table, and the forwarders test their
 * pointer on each call, so they work before binding and after unbinding too, with their fallback
 * results.
 */
#include "usb_library.h"

#include <cstring>
#include <type_traits>

#include "dynamic_library.h"

namespace {

struct EntryTable {
#define USB_ENTRY(R, name, params, args, fallback) R(*name) params = nullptr;
#define USB_VOID_ENTRY(name, params, args) void(*name) params = nullptr;
#define USB_INIT_ENTRY(name) void (*name)(void) = nullptr;
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"
};

EntryTable table;
bool libraryBound = false;

constexpr int countEntries() {
    int n = 0;
#define USB_ENTRY(R, name, params, args, fallback) ++n;
#define USB_VOID_ENTRY(name, params, args) ++n;
#define USB_INIT_ENTRY(name) ++n;
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"
    return n;
}
static_assert(countEntries() == USB_ENTRY_COUNT, "the binding table holds 35 entries");

#ifndef _WIN32
// The signatures in the table must be those of the library's own header.
#define USB_ENTRY(R, name, params, args, fallback) \
    static_assert(std::is_same_v<decltype(EntryTable::name), decltype(&::name)>, #name " differs from usb.h");
// USB_WIN32_ENTRY is not defined for this pass: usb.h does not declare those entries, so there is
// nothing to compare them with.
#define USB_VOID_ENTRY(name, params, args) USB_ENTRY(void, name, params, args, )
#define USB_INIT_ENTRY(name) USB_ENTRY(void, name, (void), (), )
#include "usb_entries.def"
#endif

template <typename Function>
void bindEntry(Function& entry, DynamicLibrary library, const char* name) {
    // A missing function stores null over whatever an earlier library left here, so the table
    // never mixes entries of two libraries.
    entry = reinterpret_cast<Function>(findLibrarySymbol(library, name));
}

}  // namespace

namespace usblib {

// No USB_INIT_ENTRY in this pass: usb_init gets no forwarder and is called from the table by
// bindUsbLibrary().
#define USB_ENTRY(R, name, params, args, fallback)      \
    R name params {                                     \
        return table.name ? table.name args : fallback; \
    }
#define USB_VOID_ENTRY(name, params, args) \
    void name params {                     \
        if (table.name) table.name args;   \
    }
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"

}  // namespace usblib

bool bindUsbLibrary(const char* fileName) {
    DynamicLibrary library = openLibrary(fileName);
    if (!library) return false;

#define USB_ENTRY(R, name, params, args, fallback) bindEntry(table.name, library, #name);
#define USB_VOID_ENTRY(name, params, args) bindEntry(table.name, library, #name);
#define USB_INIT_ENTRY(name) bindEntry(table.name, library, #name);
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"

    // Only after the whole table is filled; a library without usb_init still counts as bound.
    if (table.usb_init) table.usb_init();
    libraryBound = true;
    return true;
}

void loadUsbLibrary() {
    // The library stays loaded for the rest of the run; binding it and
    // initialising it again on every tick would only repeat the same work.
    if (!libraryBound) bindUsbLibrary(platformUsbLibraryName());
}

void unbindUsbLibrary() {
    // Only the pointers go: the library's handle is not kept, so the library is not unloaded. The
    // next loadUsbLibrary() binds anew.
    table = EntryTable{};
    libraryBound = false;
}

bool isUsbEntryBound(const char* name) {
// The macro's parameter is called entry here because name is the function's own argument, which
// the macro would otherwise replace inside strcmp.
#define USB_ENTRY(R, entry, params, args, fallback) \
    if (std::strcmp(name, #entry) == 0) return table.entry != nullptr;
#define USB_VOID_ENTRY(entry, params, args) USB_ENTRY(void, entry, params, args, )
#define USB_INIT_ENTRY(entry) USB_ENTRY(void, entry, (void), (), )
#define USB_WIN32_ENTRY USB_ENTRY
#include "usb_entries.def"
    return false;
}
