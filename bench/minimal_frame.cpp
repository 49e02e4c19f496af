// The floor any program with this toolkit pays: an empty frame of the same
// size, shown the same way.
#include <wx/wx.h>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        if (!wxApp::OnInit()) return false;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal", wxDefaultPosition, wxSize(300, 330));
        frame->CreateStatusBar();
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
