// "Verlauf…" in the context menu and Ctrl+H: the history window of this run.
#include "main_frame.h"

void MyFrame::InitHistory() {
    Bind(wxEVT_MENU, &MyFrame::OnHistory, this, ID_HISTORY);
    // The history shows the unit the radio buttons choose, and follows a change.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        event.Skip();
        m_history.unitChanged();
    });
}

void MyFrame::OnHistory(wxCommandEvent&) {
    m_history.show(*this, [this] { return m_rawRadio->GetValue(); });
}
