// The application icon on GTK.
#include "app_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "icon_images.h"

// The PNG of each size is compiled into the program and decoded
// straight into the pixbuf that GTK hands to the window manager, without
// wxImage's separate colour and alpha planes in between (half the time, and
// this runs before the window's first paint).
wxIconBundle appIconBundle() {
    wxIconBundle bundle;
    for (const EmbeddedImage& png : ICON_IMAGES) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (!loader) break;
        if (gdk_pixbuf_loader_write(loader, png.data, png.size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
                wxIcon icon;
                // The bitmap takes over the reference given to it; the loader keeps its own.
                icon.CopyFromBitmap(wxBitmap(GDK_PIXBUF(g_object_ref(pixbuf))));
                bundle.AddIcon(icon);
            }
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    return bundle;
}
