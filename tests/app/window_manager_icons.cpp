/*
 * Opens an X connection of its own, looks the window up by title among the root's direct children
 * and splits its _NET_WM_ICON property into one pixel list per square icon. The property is a flat
 * run of records, so the walk depends on each width and height to find the next record. A missing
 * display, window or property ends in the same empty map.
 */
#include "window_manager_icons.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace {

// The title must match WM_NAME exactly, and the first match ends the search. Children of children
// are not visited.
Window topLevelNamed(Display* display, const char* title) {
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

std::map<int, std::vector<uint32_t>> windowManagerIcons(const char* title) {
    std::map<int, std::vector<uint32_t>> icons;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return icons;
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Window window = topLevelNamed(display, title);
    // The length counts 32-bit units, so 1L << 24 leaves room for 16,777,216 values in one call.
    if (window && XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 24, False,
                                     XA_CARDINAL, &type, &format, &items, &after, &data) == Success) {
        // Width, height, then the pixels, icon after icon; format 32 arrives as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long at = 0; data && format == 32 && at + 2 <= items;) {
            const unsigned long width = values[at], height = values[at + 1];
            // A record claiming more pixels than were delivered ends the walk: a 2 by 2 icon at 0
            // needs 6 values, so 5 items stop here.
            if (at + 2 + width * height > items) break;
            if (width == height) {
                std::vector<uint32_t>& pixels = icons[static_cast<int>(width)];
                for (unsigned long i = 0; i < width * height; ++i)
                    pixels.push_back(static_cast<uint32_t>(values[at + 2 + i]));
            }
            // Icons that are not square are stepped over as well; a 16 by 16 one moves on by 258.
            at += 2 + width * height;
        }
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return icons;
}
