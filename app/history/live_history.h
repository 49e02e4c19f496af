// The history of this run: every tick the main window keeps goes into a
// store from the first tick on, and the history window ("Verlauf…", Ctrl+H)
// shows it. The store costs about 10 bytes a tick (8 MB a day) and is made
// by the first tick or the first opening of that window, so a window that
// never samples keeps no readings.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <memory>

#include "history_unit.h"
#include "reading.h"

class LiveHistory {
public:
    LiveHistory();
    ~LiveHistory();
    LiveHistory(const LiveHistory&) = delete;
    LiveHistory& operator=(const LiveHistory&) = delete;

    void keep(const Reading& reading);

    // Opens the history window over `owner`, or raises it when it is open.
    // `unit` tells the window what the main window shows the readings as.
    void show(wxFrame& owner, std::function<HistoryUnit()> unit);

    // The main window's unit changed.
    void unitChanged();

    // The open history window, or null.
    wxFrame* window() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
