// The application: parses the toolkit's standard switches and opens the window.
#include <wx/wx.h>

#include <cstdlib>

#include "main_frame.h"

class MyApp : public wxApp {
public:
    bool OnInit() override;
};

bool MyApp::OnInit() {
    // Handles --help and --verbose; an unknown switch prints the usage and ends the program.
    if (!wxApp::OnInit()) return false;
    auto* frame = new MyFrame("Pegelblick");
    frame->Show(true);
    return true;
}

#ifdef __WXGTK__
wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // GDK probes the OpenGL stack at start-up although nothing here draws
    // with it: about 50 MB and 100 ms for nothing. A user's own setting wins.
    setenv("GDK_GL", "disable", /*overwrite*/ 0);
    return wxEntry(argc, argv);
}
#else
wxIMPLEMENT_APP(MyApp);
#endif
