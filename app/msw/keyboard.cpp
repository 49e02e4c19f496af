// Keyboard navigation on Windows, which the toolkit leaves to the window.
#include "keyboard.h"

#include <wx/msw/wrapwin.h>  // windows.h as the toolkit includes it

void navigateAmongControls(wxFrame& frame) {
    // The flag makes the toolkit offer the keys to the frame's navigation,
    // which it does only for a window that is a control parent to Windows
    // too; the toolkit marks only child windows so.
    frame.SetWindowStyleFlag(frame.GetWindowStyleFlag() | wxTAB_TRAVERSAL);
    const HWND window = static_cast<HWND>(frame.GetHandle());
    SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);

    // An arrow key moves the focus within the radio buttons; like GTK and
    // Windows' own dialogs, the button it lands on is then selected. Done
    // once the toolkit has moved the focus, outside its navigation.
    frame.Bind(wxEVT_NAVIGATION_KEY, [&frame](wxNavigationKeyEvent& event) {
        event.Skip();
        if (event.IsFromTab()) return;
        frame.CallAfter([] {
            auto* radio = dynamic_cast<wxRadioButton*>(wxWindow::FindFocus());
            if (!radio || radio->GetValue()) return;
            radio->SetValue(true);
            wxCommandEvent selected(wxEVT_RADIOBUTTON, radio->GetId());
            selected.SetEventObject(radio);
            selected.SetInt(1);
            radio->ProcessWindowEvent(selected);
        });
    });
}
