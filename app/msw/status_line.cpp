// The status line on Windows: the native status bar, which screen readers
// read as it is. Its font follows the display's scale together with the
// window's layout, so its text keeps its room at every scale; it draws one
// line.
#include "status_line.h"

wxStatusBar* newStatusLine(wxFrame& frame, wxWindowID id, long style, const wxString& name) {
    return new wxStatusBar(&frame, id, style, name);
}

// The native status bar's grip stays: its text keeps its room at every scale.
bool giveStatusTextTheWholeField(wxStatusBar&) {
    return false;
}

bool statusLineWraps() {
    return false;
}

double userTextScale(const wxWindow&) {
    return 1.0;
}
