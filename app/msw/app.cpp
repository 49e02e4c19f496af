// The program's entry point on Windows: the toolkit's own WinMain.
#include <wx/app.h>

wxIMPLEMENT_WXWIN_MAIN
