// The status line on GTK: the toolkit's own status bar, which draws its text
// on one line and shortens it with an ellipsis where it does not fit. A text
// that does not fit on one line is drawn here on two instead; any other text
// is drawn by the toolkit as before.
#include "status_line.h"

#include <gtk/gtk.h>

namespace {

// The generic status bar's room each side of its field's text (wx/generic/statusbr.cpp).
constexpr int FIELD_TEXT_MARGIN = 4;

class WrappingStatusBar : public wxStatusBar {
public:
    WrappingStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {}

protected:
    void DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) override {
        const wxString text = GetStatusText(field);
        // The text's room as the toolkit reckons it: the size grip stands at the end of the last field.
        int room = rect.width - 2 * FIELD_TEXT_MARGIN;
        if (ShowsSizeGrip() && field == GetFieldsCount() - 1) room -= GetSizeGripRect().width;
        const std::vector<wxString> lines =
            statusLines(text, room, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; });
        if (lines.size() != 2) {
            wxStatusBar::DrawFieldText(dc, rect, field, textHeight);
            return;
        }
        // Two lines, centred in the field's height together, as the toolkit centres one.
        const int lineHeight = dc.GetCharHeight();
        int y = rect.y + (rect.height - 2 * lineHeight) / 2;
        for (const wxString& line : lines) {
            dc.DrawText(line, rect.x + FIELD_TEXT_MARGIN + 1, y);
            y += lineHeight;
        }
        SetEllipsizedFlag(field, false);
    }
};

}  // namespace

wxStatusBar* newStatusLine(wxFrame& frame, wxWindowID id, long style, const wxString& name) {
    return new WrappingStatusBar(&frame, id, style, name);
}

bool giveStatusTextTheWholeField(wxStatusBar& statusBar) {
    if (!statusBar.HasFlag(wxSTB_SIZEGRIP)) return false;
    statusBar.SetWindowStyleFlag(statusBar.GetWindowStyleFlag() & ~wxSTB_SIZEGRIP);
    // The field's width is reckoned anew, now without the grip.
    statusBar.SetStatusWidths(statusBar.GetFieldsCount(), nullptr);
    statusBar.Refresh();
    return true;
}

bool statusLineWraps() {
    return true;
}

double userTextScale(const wxWindow&) {
    // GTK's font resolution is 96 dpi times GDK_DPI_SCALE (and any scale the
    // desktop's settings add); the window itself is laid out at 96 dpi.
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    return resolution > 0 ? resolution / 96.0 : 1.0;
}
