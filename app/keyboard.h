// Keyboard use of the window beyond what the toolkit brings: moving among the
// controls where the toolkit leaves that to the window (Windows), the
// window's shortcuts, and where the focus goes when Start or Stop disables
// itself. Pressing the focused button is the toolkit's own.
#pragma once

#include <wx/wx.h>

// Lets Tab, Shift+Tab and the arrow keys move the focus among the frame's
// controls on Windows, where the toolkit does so only for a window that asks
// for it (and that manages the navigation itself, see MyFrameBase). GTK
// navigates among any window's controls by itself.
void navigateAmongControls(wxFrame& frame);

// The window's shortcuts, whichever control has the focus: Ctrl+W and Ctrl+Q
// close the window the way its close button does (through its close event),
// Ctrl+C sends the frame the menu command `copyValue` (the context menu's
// item that copies the reading shown), Ctrl+H sends `history` (the item that
// opens the history window), and the menu key and Shift+F10 open
// the context menu at the focused control (a right click opens it at the
// pointer).
void bindShortcuts(wxFrame& frame, wxWindowID copyValue, wxWindowID history);

// Hands the keyboard focus on to `next` after `pressed` disabled itself, so
// that a keyboard user lands on the button that undoes the press (Start to
// Stop and back) instead of on no control at all.
void passFocus(wxButton& pressed, wxButton& next);
