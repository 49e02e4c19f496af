// What assistive technology (screen readers) learns of the window beyond what
// the toolkit tells it by itself. The look of the window does not change.
#pragma once

#include <wx/wx.h>

// The value box has no visible label; this is its name for a screen reader.
constexpr const char* VALUE_BOX_ACCESSIBLE_NAME = "Messwert";

// Presents the status bar as a status bar whose name is its text. GTK's
// status bar in the toolkit is drawn by the toolkit itself and would show up
// as an empty, unnamed panel; the native status bar of Windows is read as it is.
void exposeStatusBar(wxStatusBar& statusBar);

// Shows `text` in the status bar's only field; when the text changes, the
// status bar's accessible name follows and a screen reader hears of it.
void showStatus(wxStatusBar& statusBar, const wxString& text);

// Gives a control without a visible label its name for a screen reader.
void setAccessibleName(wxWindow& control, const wxString& name);
