// The sampling cycle: every tick looks for the board, shows its presence in
// the status bar and, while sampling is on, shows, records, plots and judges
// the reading the tick got.
#include <chrono>

#include "board_link.h"
#include "chart_state.h"
#include "main_frame.h"
#include "value_box.h"
#include "value_text.h"

float currentLevel = 0.0f;
float previousLevel = 0.0f;

void MyFrame::LeaveBoardAlone() {
    // Starting the running timer afresh puts the next tick a whole period
    // after this read, which is the board's pause; meanwhile the GUI thread
    // serves clicks and repaints instead of sleeping through it. (Ticks that
    // come from elsewhere, with the timer stopped, leave it stopped.)
    if (m_timer->IsRunning()) m_timer->Start(SAMPLING_PERIOD_MS, wxTIMER_CONTINUOUS);
}

void MyFrame::OnTimer(wxTimerEvent&) {
    // Sampling is on exactly while Stop can be pressed.
    if (!m_stopButton->IsEnabled()) {
        if (m_alarms) m_alarms->lookAfterCommands(std::chrono::steady_clock::now());
        ShowStatus(lookForBoard() ? STATUS_BOARD_FOUND : STATUS_BOARD_NOT_FOUND);
        return;
    }

    const Reading reading = sampleTick(stdout);
    m_newestReading = reading;
    if (reading.state == ReadingState::noBoard) {
        KeepTick(reading);
        WatchAlarms(reading);
        showBoardNotFound(*m_valueText);
        ShowStatus(STATUS_BOARD_NOT_FOUND);
        return;
    }

    if (reading.state == ReadingState::ok) LeaveBoardAlone();
    currentLevel = levelOfRaw(reading.raw);
    KeepTick(reading);
    WatchAlarms(reading);
    if (m_quantityRadio) {
        const QuantityChoice quantity{*m_quantityRadio, *m_quantity};
        showReading(*m_valueText, *m_voltRadio, *m_rawRadio, currentLevel, &quantity);
    } else {
        showReading(*m_valueText, *m_voltRadio, *m_rawRadio, currentLevel);
    }
    PlotSample();
    RefreshChart();
    ShowStatus(STATUS_BOARD_FOUND);
}
