// What a sampling tick writes into the value box.
#pragma once

#include <wx/wx.h>

#include "quantity.h"

// Both show their text only where the box shows something else (in text or
// font), so that an unchanged reading or message reaches no screen reader as
// a change.
//
// The two-line not-found message in the smaller font. Each text goes in at
// its own point size, or at the largest smaller one at which it stands whole
// in the box where the user's text scale or default font would make it
// taller than the box.
void showBoardNotFound(wxTextCtrl& valueText);

// A quantity's own radio button beside volts and raw, and its quantity.
struct QuantityChoice {
    wxRadioButton& radio;
    const Quantity& quantity;
};

// A reading in the large font (sized as above), in volts, raw or the
// quantity as the radio buttons choose; afterwards the buttons agree with
// what is shown, even if none or several were selected (the quantity first,
// then raw). A text wider than the box gets the largest smaller font at which
// it stands on one line.
void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level,
                 const QuantityChoice* quantity = nullptr);
