// The main window's base class on Windows: wxMSW moves the focus with Tab and
// the arrow keys only among the children of a window that manages that
// navigation itself (a panel, or a window made so here); the controls stand
// directly on the frame.
#pragma once

#include <wx/containr.h>
#include <wx/frame.h>

using MyFrameBase = wxNavigationEnabled<wxFrame>;
