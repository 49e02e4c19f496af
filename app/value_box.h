// What a sampling tick writes into the value box.
#pragma once

#include <wx/wx.h>

// Both show their text only where the box shows something else (in text or
// font), so that an unchanged reading or message reaches no screen reader as
// a change.
//
// The two-line not-found message in the smaller font. Each text goes in at
// its own point size, or at the largest smaller one at which it stands whole
// in the box where the user's text scale or default font would make it
// taller than the box.
void showBoardNotFound(wxTextCtrl& valueText);

// A reading in the large font (sized as above), in volts or raw as the radio buttons choose;
// afterwards the two buttons agree with the unit shown, even if neither or
// both were selected.
void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level);
