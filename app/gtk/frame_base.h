// The main window's base class on GTK: GTK navigates among the children of
// any window by itself, so the plain frame does.
#pragma once

#include <wx/frame.h>

using MyFrameBase = wxFrame;
