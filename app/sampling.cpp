// The sampling cycle: every tick looks for the board, shows its presence in
// the status bar and, while sampling is on, reads, shows and plots one value.
#include "board_link.h"
#include "main_frame.h"
#include "value_box.h"
#include "value_text.h"
#include "window_state.h"

float currentLevel = 0.0f;
float previousLevel = 0.0f;

void MyFrame::OnTimer(wxTimerEvent&) {
    deviceHandle = connectBoard();
    // Sampling is on exactly while Stop can be pressed.
    const bool sampling = m_stopButton->IsEnabled();

    if (!deviceHandle) {
        if (sampling) showBoardNotFound(*m_valueText);
        m_statusBar->SetStatusText(STATUS_BOARD_NOT_FOUND);
        return;
    }

    if (sampling) {
        const int raw = readBoardValue();
        currentLevel = levelOfRaw(raw);
        showReading(*m_valueText, *m_voltRadio, *m_rawRadio, currentLevel);
        PlotSample();
        RefreshChart();
    }
    m_statusBar->SetStatusText(STATUS_BOARD_FOUND);
}
