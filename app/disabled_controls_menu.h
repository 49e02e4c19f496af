// Right clicks on a disabled control (the value box is always disabled)
// open the window's context menu as everywhere else in the client area.
#pragma once

#include <wx/window.h>

void openContextMenuOnDisabledControls(wxWindow& frame);
