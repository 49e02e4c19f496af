// The main window: a fixed-size frame with the value box, the display-mode
// radio buttons, the strip chart band and the Start/Stop row.
#pragma once

#include <wx/wx.h>

#include <optional>

#include "alarm_watch.h"
#include "desktop_notification.h"
#include "display_scale.h"
#include "frame_base.h"
#include "live_history.h"
#include "quantity.h"
#include "reading_publisher.h"
#include "recording_file.h"
#include "recording_row.h"
#include "tick.h"

enum {
    ID_TIMER = 10,
    ID_START = 20,
    ID_STOP = 30,
};

// The context menu's items.
enum {
    ID_RECORD = 41,
    ID_END_RECORDING = 42,
    ID_COPY_VALUE = 43,
    ID_LAST_RECORDING_FAILURE = 44,  // a line to read, never chosen
    ID_PUBLISHING_STATE = 45,        // the same
    ID_HISTORY = 46,
    ID_QUANTITY = 47,
};

class MyFrame : public MyFrameBase {
public:
    // With a quantity, a third radio button named after it shows the reading
    // in it; without one the window is as it always was. Given here, since
    // the button joins the other two in their group and in the tab order.
    explicit MyFrame(const wxString& title, const std::optional<Quantity>& quantity = std::nullopt);
    ~MyFrame() override;

    // The quantity the window was given, for whatever else keeps the reading in it.
    const std::optional<Quantity>& quantity() const { return m_quantity; }

    // Event handlers (not virtual: reached through the event table).
    void OnStart(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);

    // Starts sampling as a click on Start does: Stop becomes the button to
    // press, and the keyboard focus goes with it where it sat on Start.
    void StartSampling();

    // Recording (recording.cpp): takes over a file already opened, for
    // instance from the command line, and records into it from now on.
    void BeginRecording(RecordingFile&& file);
    // Publishing (recording.cpp): every tick from now on goes to the
    // publisher too, its status follows Start and Stop, and the context
    // menu shows its connection. The publisher outlives the window.
    void BeginPublishing(ReadingPublisher* publisher);
    // Alarms (alarms.cpp): every reading from now on is judged against
    // `limits`; each change gives a line on standard error, a desktop
    // notification and the alarm command (`command`, empty for none), and
    // the status bar names the alarm while it holds.
    void BeginAlarms(const AlarmLimits& limits, const std::string& command);

protected:
    // Holds off the next tick until the board's pause after a good read is over.
    void LeaveBoardAlone();

    // The frame's fixed size, and the sizes and places of everything in it,
    // for the display's scale from the layout's pixels at 96 dpi; again when
    // the window moves to a display of another scale.
    void SetFrameSize();
    void ApplyScale();
    // The quantity's radio button made, or taken away, as m_quantity asks.
    void SetQuantityRadio();
    // Every radio button of the row, the quantity's last where there is one.
    std::vector<wxRadioButton*> Radios() const;
    void OnDpiChanged(wxDPIChangedEvent& event);

    // The status bar: see status_line.h.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

    // The strip chart (chart.cpp).
    void InitChart();
    void RescaleChart(const DisplayScale& before);
    void PlotSample();
    void RefreshChart();

    // Recording into a file, opt-in through the context menu or the command
    // line (recording.cpp).
    void InitRecording();
    void RecordTick(const Reading& reading);
    // What every tick keeps: the recording's row, the history's reading and
    // the publisher's share.
    void KeepTick(const Reading& reading);
    void EndRecording();
    void OnContextMenu(wxContextMenuEvent& event);
    void OnRecord(wxCommandEvent& event);
    void OnEndRecording(wxCommandEvent& event);
    void OnCopyValue(wxCommandEvent& event);
    void ShowRecordingInTitle();
    bool AgreesToContinue(const wxString& name);
    void ReportRecordingFailure(const wxString& what, const std::string& path, const std::string& reason);
    bool ShowsReading() const;

    // The alarms (alarms.cpp): a tick's reading judged, and the status bar's
    // text with the alarm that holds appended.
    void WatchAlarms(const Reading& reading);
    void ShowStatus(const char* text);
    // Every text the status bar may show, for its font and height.
    std::vector<wxString> StatusTexts() const;

    // The quantity set at the desk (quantity/quantity_command.cpp): its
    // dialog, the volts it calibrates with, and a new one put to use at once.
    void InitQuantity();
    void OnQuantity(wxCommandEvent& event);
    std::optional<double> PresentVolts();
    void ApplyQuantity(const std::optional<Quantity>& quantity);

    // The history window of this run (history/history_command.cpp).
    void InitHistory();
    void OnHistory(wxCommandEvent& event);

    DisplayScale m_scale;  // of the display the window stands on
    wxSizerItem* m_topSpacer;
    wxSizerItem* m_chartBand;
    wxGridSizer* m_radioRow;
    wxGridSizer* m_buttonRow;
    wxBitmap m_bitmap;  // off-screen image of the whole client area
    wxTimer* m_timer;
    wxStatusBar* m_statusBar;
    wxTextCtrl* m_valueText;
    wxButton* m_startButton;
    wxButton* m_stopButton;
    wxRadioButton* m_voltRadio;
    wxRadioButton* m_rawRadio;
    wxRadioButton* m_quantityRadio = nullptr;  // with a quantity only
    std::optional<Quantity> m_quantity;
    std::optional<Reading> m_newestReading;  // of the last tick while sampling
    RecordingFile m_recording;
    ReadingPublisher* m_publisher = nullptr;
    wxString m_plainTitle;
    wxString m_recordingFolder;       // of the last recording in this run, empty before the first
    wxString m_lastRecordingFailure;  // shown in the context menu until the next recording starts
    DesktopNotifications m_notifications;
    LiveHistory m_history;
    std::optional<AlarmWatch> m_alarms;  // with limits only

private:
    wxDECLARE_EVENT_TABLE();
};
