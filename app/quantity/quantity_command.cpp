// "Messgröße…" in the context menu: the dialog, and its settings applied at
// once. A recording whose columns no longer fit ends as any recording ends,
// reported where the user looks; the setting is kept for the next start.
#include "board_link.h"
#include "main_frame.h"
#include "quantity_dialog.h"
#include "quantity_setting.h"
#include "toolkit_quirks.h"
#include "value_text.h"

namespace {

const wxString RECORDING_ENDED = "Aufzeichnung beendet";
const char* QUANTITY_CHANGED = "another quantity is shown now, and the recording's columns are those of the one before";

}  // namespace

void MyFrame::InitQuantity() {
    Bind(wxEVT_MENU, &MyFrame::OnQuantity, this, ID_QUANTITY);
}

void MyFrame::OnQuantity(wxCommandEvent&) {
    QuantitySetting setting{m_quantity, !m_quantity || m_quantity->decimals == defaultDecimals(m_quantity->points)};
    std::optional<std::string> header;
    if (m_recording.isOpen()) header = recordingHeader(m_quantity);
    QuantityDialog dialog(
        this, setting, [this] { return PresentVolts(); }, header);
    if (dialog.ShowModal() != wxID_OK) return;
    keepQuantitySetting(dialog.setting());
    ApplyQuantity(dialog.setting().quantity);
}

std::optional<double> MyFrame::PresentVolts() {
    // While sampling, the tick's reading; else the board is read once now.
    Reading reading;
    if (m_stopButton->IsEnabled()) {
        if (!m_newestReading) return std::nullopt;
        reading = *m_newestReading;
    } else {
        reading = sampleTick(nullptr);
        if (reading.state == ReadingState::ok) LeaveBoardAlone();
    }
    if (reading.state != ReadingState::ok) return std::nullopt;
    return voltsFromRaw(reading.raw);
}

void MyFrame::ApplyQuantity(const std::optional<Quantity>& quantity) {
    if (m_recording.isOpen() && recordingHeader(quantity) != recordingHeader(m_quantity)) {
        const std::string path = m_recording.path();
        EndRecording();
        ReportRecordingFailure(RECORDING_ENDED, path, QUANTITY_CHANGED);
    }
    m_quantity = quantity;
    if (m_publisher) m_publisher->setQuantity(m_quantity);
    if (m_alarms) m_alarms->setQuantity(m_quantity);
    SetQuantityRadio();
    // The row's fonts are chosen again for its columns, from the window's own.
    for (wxRadioButton* radio : Radios()) radio->SetFont(GetFont());
    matchRadioButtonsToWindow(Radios());
    ApplyScale();
    Layout();
    Refresh();
    m_history.unitChanged();
}
