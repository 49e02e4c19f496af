// The X server's screen read straight from the server, on a connection of
// the test's own: the toolkit's screen drawing context may hand back an
// earlier copy of a place it has read before.
#pragma once

#include <wx/image.h>

wxImage xScreenshot(const wxRect& area);

#include <string>
#include <vector>

// Where the popup windows (menus) shown now stand on the screen: the mapped
// windows on the root that no window manager would manage.
std::vector<wxRect> xPopupWindows();

// Gives the keyboard focus to the top-level window titled `title`, the way a
// window manager does, wherever the pointer is; false if there is none.
bool xFocusWindowTitled(const std::string& title);

// Asks the top-level window titled `title` to close, as a window manager
// does for the close button (WM_DELETE_WINDOW); false if there is none.
bool xAskToCloseWindowTitled(const std::string& title);
