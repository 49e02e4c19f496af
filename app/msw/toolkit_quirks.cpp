// What wxMSW needs beyond the window's layout, each with its reason.
#include "toolkit_quirks.h"

// The layout's own height.
int topSpacerHeight() {
    return 10;
}

// Only wxGTK on Wayland makes the client area too small (gtk/toolkit_quirks.cpp).
void keepClientAreaWhole(wxFrame&, const wxSize&) {}

// Windows' radio buttons keep their own background unless told.
void matchRadioButtonsToWindow(const std::vector<wxRadioButton*>& radios) {
    for (wxRadioButton* radio : radios) radio->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
