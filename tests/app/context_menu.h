// The main window's context menu as it was on the screen: opened by real
// input, read while it is shown, and left by real key presses.
#pragma once

#include <wx/uiaction.h>
#include <wx/wx.h>

#include <functional>
#include <utility>
#include <vector>

#include "window_fixture.h"
#include "x_screen.h"

// What a popup menu showed: each item's label and whether it could be
// chosen, and where its window stood on the screen.
struct Shown {
    std::vector<std::pair<wxString, bool>> items;
    int opened = 0;
    std::vector<wxRect> popups;
};

// Opens the context menu of `frame` by `open` (real input); the menu, once it
// is on the screen, is read and then left with the keys `keys` (real input).
inline Shown contextMenuShown(wxFrame& frame, const std::function<void()>& open, const std::vector<int>& keys) {
    Shown shown;
    auto onOpen = [&](wxMenuEvent& event) {
        event.Skip();
        wxMenu* menu = event.GetMenu();
        if (!menu || event.IsPopup() == false) return;
        ++shown.opened;
        for (wxMenuItem* item : menu->GetMenuItems())
            shown.items.emplace_back(item->GetItemLabelText(), item->IsEnabled());
        // Read from the X server once the menu is on the screen, and the
        // keys pressed once it has taken the keyboard.
        frame.CallAfter([keys, &shown] {
            waitUntil([&] { return !(shown.popups = xPopupWindows()).empty(); }, 5000);
            wxUIActionSimulator keyboard;
            for (int key : keys) keyboard.Char(key);
        });
    };
    frame.Bind(wxEVT_MENU_OPEN, onOpen);
    open();
    waitUntil([&] { return shown.opened > 0; }, 10000);
    spin(300);
    frame.Unbind(wxEVT_MENU_OPEN, onOpen);
    return shown;
}
