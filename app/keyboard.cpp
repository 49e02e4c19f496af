#include "keyboard.h"

#ifdef __WXMSW__
#include <windows.h>
#endif

void navigateAmongControls(wxFrame& frame) {
#ifdef __WXMSW__
    // The flag makes the toolkit offer the keys to the frame's navigation,
    // which it does only for a window that is a control parent to Windows
    // too; the toolkit marks only child windows so.
    frame.SetWindowStyleFlag(frame.GetWindowStyleFlag() | wxTAB_TRAVERSAL);
    const HWND window = static_cast<HWND>(frame.GetHandle());
    SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
#else
    (void)frame;
#endif
}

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
