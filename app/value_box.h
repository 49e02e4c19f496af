// What a sampling tick writes into the value box.
#pragma once

#include <wx/wx.h>

// The two-line not-found message in the smaller font.
void showBoardNotFound(wxTextCtrl& valueText);

// A reading in the large font, in volts or raw as the radio buttons choose;
// afterwards the two buttons agree with the unit shown, even if neither or
// both were selected.
void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level);
