// The application: parses the toolkit's standard switches and opens the window.
#include <wx/wx.h>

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

wxIMPLEMENT_APP(MyApp);
