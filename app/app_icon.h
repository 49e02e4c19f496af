// The application icon "icon": one picture at every size the desktop asks for.
#pragma once

#include <wx/iconbndl.h>

wxIconBundle appIconBundle();
