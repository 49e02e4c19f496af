// The X server's screen read straight from the server, on a connection of
// the test's own: the toolkit's screen drawing context may hand back an
// earlier copy of a place it has read before.
#pragma once

#include <wx/image.h>

wxImage xScreenshot(const wxRect& area);
