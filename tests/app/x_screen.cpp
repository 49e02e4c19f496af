/*
 * Reads and drives the screen through plain Xlib, each public function opening a connection and
 * closing it before it returns. The popup list and the two functions that act on a titled window
 * share one walk over the root's children, which hands each window and its attributes to a
 * callback. Those two act on the first viewable window whose title matches exactly. They then wait
 * for the server, so the request has been processed by the time they return.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// Without a display or an image the result still has the size of the area, but is black.
wxImage xScreenshot(const wxRect& area) {
    wxImage shot(area.GetSize());
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shot;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                                  AllPlanes, ZPixmap)) {
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // The shifts expect red, green and blue at eight bits each, blue lowest: 0x336699
                // becomes 0x33, 0x66, 0x99.
                shot.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        // Frees the pixel data along with the structure.
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

namespace {

// The root window's children, each with its attributes.
template <typename Visit>
void forEachTopLevel(Display* display, Visit visit) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes)) visit(children[i], attributes);
    }
    if (children) XFree(children);
}

// A top-level window's title as the toolkit sets it in UTF-8
// (_NET_WM_NAME); WM_NAME holds it in the locale's encoding, which for a
// title beyond Latin-1 (an en dash) depends on the test's locale.
std::string windowTitle(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The 1024 counts 32-bit units, so up to 4096 bytes of title are read. If the property has
    // another type, the call still succeeds but delivers no data, hence the checks on type and
    // format.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // A window without a usable _NET_WM_NAME falls back to WM_NAME.
    if (title.empty()) {
        char* fetched = nullptr;
        if (XFetchName(display, window, &fetched) && fetched) title = fetched;
        if (fetched) XFree(fetched);
    }
    return title;
}

}  // namespace

std::vector<wxRect> xPopupWindows() {
    std::vector<wxRect> popups;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return popups;
    const wxRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                        DisplayHeight(display, DefaultScreen(display)));
    forEachTopLevel(display, [&](Window, const XWindowAttributes& a) {
        // The toolkit keeps a small window of its own mapped off the screen.
        const wxRect place(a.x, a.y, a.width, a.height);
        // Override-redirect windows are the ones a window manager leaves alone. The intersection
        // test drops those lying wholly outside the screen.
        if (a.map_state == IsViewable && a.override_redirect && screen.Intersects(place)) popups.push_back(place);
    });
    XCloseDisplay(display);
    return popups;
}

bool xFocusWindowTitled(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    forEachTopLevel(display, [&](Window window, const XWindowAttributes& a) {
        // The walk cannot be stopped early, so `found` turns the remaining visits into no-ops. The
        // server refuses focus for a window that is not viewable, so the state is checked first.
        if (found || a.map_state != IsViewable || windowTitle(display, window) != title) return;
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        found = true;
    });
    // Sends the queued request and waits until the server has handled it, so the focus has moved
    // before the caller goes on.
    XSync(display, False);
    XCloseDisplay(display);
    return found;
}

// True means that the request was sent, not that the window has closed; the program behind it
// decides that.
bool xAskToCloseWindowTitled(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool found = false;
    forEachTopLevel(display, [&](Window window, const XWindowAttributes& a) {
        if (found || a.map_state != IsViewable || windowTitle(display, window) != title) return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        // Format 32 selects the `l` array, whose first entry names the protocol and whose second
        // holds the time.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, window, False, NoEventMask, &event);
        found = true;
    });
    XSync(display, False);
    XCloseDisplay(display);
    return found;
}
