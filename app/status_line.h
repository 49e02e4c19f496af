// The status bar's text at the user's text size. A large text setting makes
// the text larger than the fixed window was drawn for; it is then drawn no
// smaller than it is at the standard text size, on two lines where one line
// cannot hold it.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <vector>

// The lines `text` is shown on in a field `room` pixels wide: the text itself
// where it fits, else two lines broken at a blank (never before a lone
// punctuation mark; after a dash between blanks where each part fits), else
// nothing.
std::vector<wxString> statusLines(const wxString& text, int room, const std::function<int(const wxString&)>& widthOf);

// The frame's status bar, made through its OnCreateStatusBar. Where the
// toolkit draws the status bar itself (GTK), it draws a text that does not
// fit on one line on two; the native status bar of Windows stays as it is.
wxStatusBar* newStatusLine(wxFrame& frame, wxWindowID id, long style, const wxString& name);

// Gives the text the field's whole width where the toolkit draws a size grip
// at its end: the window has a fixed size, so the grip resizes nothing, and
// it is as wide as the bar is high. False where nothing changed.
bool giveStatusTextTheWholeField(wxStatusBar& statusBar);

// Whether a status line from newStatusLine shows a text on two lines.
bool statusLineWraps();

// How much larger than at the standard text size the user's text setting
// draws text, beyond the display's own scale (GDK_DPI_SCALE on GTK, whose
// windows the program otherwise sees at 96 dpi).
double userTextScale(const wxWindow& window);
