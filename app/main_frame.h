// The main window: a fixed-size frame with the value box, the display-mode
// radio buttons, the strip chart band and the Start/Stop row.
#pragma once

#include <wx/wx.h>

#ifdef __WXMSW__
#include <wx/containr.h>
#endif

constexpr int SAMPLING_PERIOD_MS = 100;

// wxMSW moves the focus with Tab and the arrow keys only among the children
// of a window that manages that navigation itself (a panel, or a window made
// so here); the controls stand directly on the frame. GTK navigates among
// the children of any window by itself.
#ifdef __WXMSW__
using MyFrameBase = wxNavigationEnabled<wxFrame>;
#else
using MyFrameBase = wxFrame;
#endif

enum {
    ID_TIMER = 10,
    ID_START = 20,
    ID_STOP = 30,
};

class MyFrame : public MyFrameBase {
public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    // Event handlers (not virtual: reached through the event table).
    void OnStart(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);

protected:
    // Holds off the next tick until the board's pause after a good read is over.
    void LeaveBoardAlone();

    // The strip chart (chart.cpp).
    void InitChart();
    void PlotSample();
    void RefreshChart();

    wxBitmap m_bitmap;  // off-screen image of the whole client area
    wxTimer* m_timer;
    wxStatusBar* m_statusBar;
    wxTextCtrl* m_valueText;
    wxButton* m_startButton;
    wxButton* m_stopButton;
    wxRadioButton* m_voltRadio;
    wxRadioButton* m_rawRadio;

private:
    wxDECLARE_EVENT_TABLE();
};
