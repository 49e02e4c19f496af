// What wxGTK needs beyond the window's layout, each with its reason.
#include "toolkit_quirks.h"

#include <algorithm>

// The first spacer is 5 high rather than 10: GTK's radio buttons are taller
// than the layout was drawn for, and at 10 they reach into the chart field.
int topSpacerHeight() {
    return 5;
}

// On Wayland, wxWidgets 3.2.2 counts the shadows of GTK's client-side
// decoration into the frame's outer size: the client area comes out 52 x 90
// too small once the decoration is known, and the fixed size hints keep it
// so, cutting off the chart and the button row. On every resize the frame
// grows by what is missing, so that its client area is the one it has on
// X11: the layout's full size with the title bar added above it.
void keepClientAreaWhole(wxFrame& frame, const wxSize& clientArea) {
    if (wxGetDisplayInfo().type != wxDisplayWayland) return;
    frame.Bind(wxEVT_SIZE, [&frame, clientArea](wxSizeEvent& event) {
        wxStatusBar* statusBar = frame.GetStatusBar();
        const wxSize whole = clientArea - wxSize(0, statusBar ? statusBar->GetSize().y : 0);
        const wxSize missing = whole - frame.GetClientSize();
        if (missing.x > 0 || missing.y > 0) {
            const wxSize outer = frame.GetSize() + wxSize(std::max(missing.x, 0), std::max(missing.y, 0));
            frame.SetSizeHints(outer, outer);
            frame.SetSize(outer);
        }
        event.Skip();
    });
}

// GTK paints the radio indicator with the background colour too (a selected
// button would show an empty ring), and its radio buttons match the window
// already.
void matchRadioButtonsToWindow(const std::vector<wxRadioButton*>&) {}
