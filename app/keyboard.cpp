#include "keyboard.h"

void closeOnCtrlWOrQ(wxFrame& frame) {
    // The hook sees a key before the focused control does, whichever control that is.
    frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (event.GetModifiers() == wxMOD_CONTROL && (key == 'W' || key == 'Q')) {
            frame.Close();
            return;
        }
        event.Skip();
    });
}

void passFocus(wxButton& pressed, wxButton& next) {
    // Only where the focus sat on the pressed button, which has just lost it
    // by being disabled; a press from elsewhere leaves the focus alone.
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || focus == &pressed) next.SetFocus();
}
