#include "keyboard.h"

namespace {

// Where a context menu opened from the keyboard opens, on the screen: in the
// middle of the focused control, or of the client area where no control has
// the focus.
wxPoint keyboardMenuPoint(const wxFrame& frame) {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus && focus != &frame && wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == &frame) {
        const wxRect control = focus->GetScreenRect();
        return control.GetPosition() + control.GetSize() / 2;
    }
    return frame.ClientToScreen(wxPoint(0, 0)) + frame.GetClientSize() / 2;
}

}  // namespace

void bindShortcuts(wxFrame& frame, wxWindowID copyValue, wxWindowID history) {
    // The hook sees a key before the focused control does, whichever control that is.
    frame.Bind(wxEVT_CHAR_HOOK, [&frame, copyValue, history](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const int modifiers = event.GetModifiers();
        if (modifiers == wxMOD_CONTROL && (key == 'W' || key == 'Q')) {
            frame.Close();
        } else if (modifiers == wxMOD_CONTROL && key == 'C') {
            wxCommandEvent copy(wxEVT_MENU, copyValue);
            frame.ProcessWindowEvent(copy);
        } else if (modifiers == wxMOD_CONTROL && key == 'H') {
            wxCommandEvent open(wxEVT_MENU, history);
            frame.ProcessWindowEvent(open);
        } else if (key == WXK_MENU || (key == WXK_F10 && modifiers == wxMOD_SHIFT)) {
            // At the focused control, inside the window, wherever the pointer is.
            wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, frame.GetId(), keyboardMenuPoint(frame));
            menu.SetEventObject(&frame);
            frame.ProcessWindowEvent(menu);
        } else {
            event.Skip();
        }
    });
}

void passFocus(wxButton& pressed, wxButton& next) {
    // Only where the focus sat on the pressed button, which has just lost it
    // by being disabled; a press from elsewhere leaves the focus alone.
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || focus == &pressed) next.SetFocus();
}
