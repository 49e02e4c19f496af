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
    // The quantity goes along while volts or converter units are shown, for
    // the export's column.
    m_history.show(*this, [this] {
        HistoryUnit unit;
        unit.quantity = m_quantity;
        if (m_rawRadio->GetValue())
            unit.kind = HistoryUnit::Kind::raw;
        else if (m_quantityRadio && m_quantityRadio->GetValue())
            unit.kind = HistoryUnit::Kind::quantity;
        return unit;
    });
}
