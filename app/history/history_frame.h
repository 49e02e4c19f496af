// The history window: every reading kept in a HistoryStore, as a plot over
// a time axis with the statistics of the stretch shown. Zoom and pan by
// keys or mouse; "Live" (or End) follows the newest reading again. It shows this
// run's readings, or a recording read on a thread of its own while a
// progress bar runs; "Öffnen…" opens another recording in a window of its
// own and "Exportieren…" writes readings to a workbook, on a thread too.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <memory>
#include <optional>

#include "history_store.h"
#include "history_unit.h"
#include "history_view.h"

class BackgroundWork;
class wxToggleButton;
class HistoryPlot;

class HistoryFrame : public wxFrame {
public:
    // `unit` tells what the main window shows the readings as (volts,
    // converter units or its quantity); it is asked on every redraw.
    HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<const HistoryStore> store,
                 std::function<HistoryUnit()> unit);
    ~HistoryFrame() override;

    // "Pegelblick – Verlauf": the title of this run's window, and of a
    // recording's window before ": NAME".
    static wxString RunTitle();

    // A window with the recording `path` in volts, or in the quantity it
    // was recorded with, titled by its name; it
    // reads the file on another thread and tells in its texts when the
    // file is not a recording or how many rows were skipped.
    static HistoryFrame* OpenRecording(wxWindow* parent, const wxString& path);

    // Writes the readings shown, or all of them, to the workbook `path` on
    // another thread; the window tells when it is done or why it failed.
    void StartExport(const wxString& path, bool everything);
    // Reading a recording or writing a workbook.
    bool Busy() const { return m_work != nullptr; }
    // The fraction of that work done; below 0 while it can tell none.
    double WorkProgress() const;
    // A line under the plot, until the next reading or export says more.
    void ShowNotice(const wxString& text);
    // What became of the last reading or export, or the last notice.
    wxString Message() const { return m_messageText->GetLabel(); }

    // The store has new readings: a live view follows them at once and its
    // texts at most once a second, so that a screen reader is not told of
    // every tick; a view held still stays as it is.
    void StoreChanged();
    // The unit changed: drawn and told again, live or not.
    void UnitChanged();

    // "Gehe zu…" (Ctrl+G): shows the moment `when` names ("16.12.2026
    // 10:30:00", "16.12.2026 10:30", or a time of the day shown) in the
    // middle, with the cursor on the reading there. False, and the line
    // under the plot says so, when it names none.
    bool GoTo(const wxString& when);

    TimeStretch Visible() const;
    const HistoryView& View() const { return m_view; }

private:
    struct RecordingRead;
    HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<HistoryStore> fileStore);
    void BuildWindow();
    wxSize DefaultClientSize() const;
    void StartReading(const wxString& path);
    void OnOpen(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnWorkTimer(wxTimerEvent& event);
    void ShowWork(const wxString& what);
    void WorkEnded(const wxString& message);
    void ReadingEnded(RecordingRead& reading);
    void OnKey(wxKeyEvent& event);
    void OnLive(wxCommandEvent& event);
    void OnGoTo(wxCommandEvent& event);
    // The reading nearest a moment, shown in the texts and marked in the plot.
    void PointAt(std::chrono::system_clock::time_point time);
    // Moves the view so that it shows `time`.
    void KeepInView(std::chrono::system_clock::time_point time);
    // The keyboard's cursor one reading back (-1) or on (+1).
    void MoveCursor(int direction);
    // After the view moved: redraw and new texts.
    void ViewChanged();
    void UpdateTexts();
    TimeStretch DataStretch() const;

    std::shared_ptr<const HistoryStore> m_store;
    // A recording's readings (the same store), filled when it has been read,
    // and its file name; null and empty in the window of this run.
    std::shared_ptr<HistoryStore> m_fileStore;
    wxString m_fileName;
    std::function<HistoryUnit()> m_unit;
    HistoryUnit m_fileUnit;  // a recording's: volts, or the quantity it was recorded with
    HistoryView m_view;
    HistoryPlot* m_plot;
    wxToggleButton* m_liveButton;  // pressed while the view follows the newest reading
    wxCheckBox* m_fitBox;
    wxButton* m_goToButton;
    wxStaticText* m_spanText;
    wxStaticText* m_minimumText;
    wxStaticText* m_maximumText;
    wxStaticText* m_meanText;
    wxStaticText* m_readingsText;
    wxStaticText* m_missingText;
    wxStaticText* m_pointText;
    wxButton* m_openButton;
    wxButton* m_exportButton;
    wxGauge* m_progress;
    wxButton* m_cancelButton;
    wxStaticText* m_messageText;
    std::optional<HistoryPoint> m_point;  // under the pointer or at the cursor

    // The reading or export under way, and what it hands back.
    std::unique_ptr<BackgroundWork> m_work;
    // What the window makes of the work's result once its thread has ended:
    // the result alone tells whether a cancel stopped it.
    std::function<void()> m_workEnded;
    wxTimer m_workTimer;
    // The texts' last change by new readings, and the timer that brings
    // them up to date a second after it.
    wxLongLong m_textsShownAt = 0;
    wxTimer m_textsTimer;
};
