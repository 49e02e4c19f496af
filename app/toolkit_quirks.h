// What the toolkit ports need beyond the window's layout: each quirk of wxGTK
// in gtk/toolkit_quirks.cpp and of wxMSW in msw/toolkit_quirks.cpp, with its
// reason beside it. Everywhere else the window is the same code on every
// platform.
#pragma once

#include <wx/wx.h>

#include <vector>

// Height of the spacer above the value box.
int topSpacerHeight();

// Keeps the frame's client area at `clientArea` (status bar included) while
// the toolkit would make it smaller.
void keepClientAreaWhole(wxFrame& frame, const wxSize& clientArea);

// Gives the radio buttons the window's background colour.
void matchRadioButtonsToWindow(const std::vector<wxRadioButton*>& radios);
