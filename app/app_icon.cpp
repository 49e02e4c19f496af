#include "app_icon.h"

#ifdef __WXMSW__

// Windows: the resource script names the icon "icon" and holds every size.
wxIconBundle appIconBundle() {
    return wxIconBundle("icon", nullptr);
}

#else

#include <wx/image.h>
#include <wx/mstream.h>

#include "icon_images.h"

// Elsewhere the PNG of each size is compiled into the program.
wxIconBundle appIconBundle() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxIconBundle bundle;
    for (const EmbeddedImage& png : ICON_IMAGES) {
        wxMemoryInputStream stream(png.data, png.size);
        const wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (!image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    return bundle;
}

#endif
