// The sampling cycle: every tick looks for the board, shows its presence in
// the status bar and, while sampling is on, reads, shows and plots one value.
#include "accessibility.h"
#include "board_link.h"
#include "main_frame.h"
#include "value_box.h"
#include "value_text.h"
#include "window_state.h"

float currentLevel = 0.0f;
float previousLevel = 0.0f;

void MyFrame::LeaveBoardAlone() {
    // Starting the running timer afresh puts the next tick a whole period
    // after this read, which is the board's pause; meanwhile the GUI thread
    // serves clicks and repaints instead of sleeping through it. (Ticks that
    // come from elsewhere, with the timer stopped, leave it stopped.)
    static_assert(SAMPLING_PERIOD_MS >= PAUSE_AFTER_READ_MS, "a period shorter than the pause");
    if (m_timer->IsRunning()) m_timer->Start(SAMPLING_PERIOD_MS, wxTIMER_CONTINUOUS);
}

void MyFrame::OnTimer(wxTimerEvent&) {
    deviceHandle = connectBoard();
    // Sampling is on exactly while Stop can be pressed.
    const bool sampling = m_stopButton->IsEnabled();

    if (!deviceHandle) {
        if (sampling) {
            RecordTick(ReadingState::noBoard, 0, 0.0f, std::chrono::system_clock::now());
            showBoardNotFound(*m_valueText);
        }
        showStatus(*m_statusBar, STATUS_BOARD_NOT_FOUND);
        return;
    }

    if (sampling) {
        const int raw = readBoardValue();
        const auto readAt = std::chrono::system_clock::now();
        const bool good = lastReadGood();
        if (good) LeaveBoardAlone();
        currentLevel = levelOfRaw(raw);
        RecordTick(good ? ReadingState::ok : ReadingState::readError, raw, currentLevel, readAt);
        showReading(*m_valueText, *m_voltRadio, *m_rawRadio, currentLevel);
        PlotSample();
        RefreshChart();
    }
    showStatus(*m_statusBar, STATUS_BOARD_FOUND);
}
