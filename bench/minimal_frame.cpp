// The floor any program with this toolkit pays for the window it shows: a
// frame of the same size with the same kinds of controls (a multi-line text
// box, two radio buttons, two buttons and a status bar), shown the same way,
// and nothing behind them. The theme's radio indicators alone bring GTK's
// SVG renderer, which a bare frame would leave out of the floor.
#include <wx/wx.h>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        if (!wxApp::OnInit()) return false;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal", wxDefaultPosition, wxSize(300, 330));
        frame->CreateStatusBar();
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxSize(246, 45),
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL),
                    0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        auto* radios = new wxBoxSizer(wxHORIZONTAL);
        radios->Add(new wxRadioButton(frame, wxID_ANY, "One"), 0, wxALL, 5);
        radios->Add(new wxRadioButton(frame, wxID_ANY, "Two"), 0, wxALL, 5);
        column->Add(radios, 0, wxALIGN_CENTER_HORIZONTAL);
        column->AddStretchSpacer();
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(frame, wxID_ANY, "One", wxDefaultPosition, wxSize(70, 25)), 0, wxALL, 5);
        buttons->Add(new wxButton(frame, wxID_ANY, "Two", wxDefaultPosition, wxSize(70, 25)), 0, wxALL, 5);
        column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
        frame->SetSizer(column);
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
