// The sampling cycle: every tick looks for the board, shows its presence in
// the status bar and, while sampling is on, reads, shows and plots one value.
#include "board_link.h"
#include "main_frame.h"
#include "value_text.h"
#include "window_state.h"

float currentLevel = 0.0f;
float previousLevel = 0.0f;

namespace {

wxFont valueBoxFont(int pointSize) {
    return wxFont(wxFontInfo(pointSize));
}

}  // namespace

void MyFrame::OnTimer(wxTimerEvent&) {
    deviceHandle = connectBoard();
    // Sampling is on exactly while Stop can be pressed.
    const bool sampling = m_stopButton->IsEnabled();

    if (!deviceHandle) {
        if (sampling) {
            m_valueText->SetValue("");
            m_valueText->SetFont(valueBoxFont(MESSAGE_POINT_SIZE));
            m_valueText->SetValue(VALUE_BOARD_NOT_FOUND);
        }
        m_statusBar->SetStatusText(STATUS_BOARD_NOT_FOUND);
        return;
    }

    if (sampling) {
        const int raw = readBoardValue();
        currentLevel = levelOfRaw(raw);
        m_valueText->SetValue("");
        m_valueText->SetFont(valueBoxFont(VALUE_POINT_SIZE));

        // Make the two buttons agree with the mode shown, even if neither or both were selected.
        if (m_rawRadio->GetValue()) m_voltRadio->SetValue(false);
        if (m_voltRadio->GetValue()) {
            m_valueText->SetValue(voltText(currentLevel));
            m_rawRadio->SetValue(false);
        } else {
            m_valueText->SetValue(rawText(currentLevel));
            m_rawRadio->SetValue(true);
        }

        PlotSample();
        RefreshChart();
    }
    m_statusBar->SetStatusText(STATUS_BOARD_FOUND);
}
