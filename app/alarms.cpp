// The alarms in the window: each tick's reading judged as the logger judges
// it, its line on standard error, and for whoever looks elsewhere the
// desktop's notification; the status bar names the alarm while it holds, in
// words, which a screen reader hears as the status bar's name. The command
// is started and looked after at each tick without waiting for it.
#include <chrono>
#include <cstdio>

#include "accessibility.h"
#include "alarm_notice.h"
#include "main_frame.h"
#include "value_text.h"

void MyFrame::BeginAlarms(const AlarmLimits& limits, const std::string& command) {
    m_alarms.emplace(limits, m_quantity, command, "pegelblick: ", stderr);
    // The status bar is made ready for its longer texts before any of them comes.
    ApplyScale();
}

void MyFrame::WatchAlarms(const Reading& reading) {
    if (!m_alarms) return;
    const std::optional<AlarmEvent> event = m_alarms->tick(reading, std::chrono::steady_clock::now());
    if (!event) return;
    // After the tick's reading, as the logger hands them on.
    if (m_publisher) m_publisher->alarmChanged(*event);
    // An alarm that trips stays on the desktop until dismissed; a clear goes by itself.
    m_notifications.showNotice(wxString::FromUTF8(alarmSummary(event->state)),
                               wxString::FromUTF8(alarmNoticeBody(*event, m_alarms->unit())),
                               event->state != AlarmState::normal);
}

std::vector<wxString> MyFrame::StatusTexts() const {
    std::vector<wxString> texts;
    for (const char* board : {STATUS_BOARD_FOUND, STATUS_BOARD_NOT_FOUND}) {
        texts.push_back(board);
        if (!m_alarms) continue;
        for (AlarmState alarm : {AlarmState::high, AlarmState::low, AlarmState::fault})
            texts.push_back(wxString(board) + wxString::FromUTF8(alarmStatusSuffix(alarm)));
    }
    return texts;
}

void MyFrame::ShowStatus(const char* text) {
    if (!m_alarms) {
        showStatus(*m_statusBar, text);
        return;
    }
    showStatus(*m_statusBar, wxString(text) + wxString::FromUTF8(alarmStatusSuffix(m_alarms->state())));
}
