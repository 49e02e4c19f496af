#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

wxImage xScreenshot(const wxRect& area) {
    wxImage shot(area.GetSize());
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shot;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                                  AllPlanes, ZPixmap)) {
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                shot.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}
