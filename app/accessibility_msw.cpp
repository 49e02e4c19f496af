// Accessibility on Windows: the status bar is the native common control,
// whose text screen readers read through the system's own accessibility
// interface (MSAA, UI Automation), so it needs nothing of its own here.
#include "accessibility.h"

void exposeStatusBar(wxStatusBar&) {}

void showStatus(wxStatusBar& statusBar, const wxString& text) {
    statusBar.SetStatusText(text);
}

void setAccessibleName(wxWindow&, const wxString&) {}
