// A real main window on the test's X display, against the simulated board.
#pragma once

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <functional>

#include "board_link.h"
#include "chart_geometry.h"
#include "chart_state.h"
#include "frame_in_reach.h"
#include "main_frame.h"
#include "sim_board.h"

// Colours in failure messages as (r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* out) {
    *out << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

// Runs the event loop until `done` holds; false on time-out. Dispatches one
// event at a time: a running sampling timer always has its next tick due, so
// a yield that waits for an empty queue would never return. The time-out is
// generous: it is only reached when a test fails, and a loaded machine under
// the sanitizers can take seconds for a first paint.
inline bool waitUntil(const std::function<bool()>& done, long timeoutMs = 20000) {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > timeoutMs) return false;
        loop.DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    return true;
}

// Runs the event loop for a while.
inline void spin(long ms) {
    waitUntil([] { return false; }, ms);
}

// What the X server shows in the client area of `window`.
inline wxImage screenOfClient(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxBitmap shot(size);
    {
        wxScreenDC screen;
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return shot.ConvertToImage();
}

// What the clipboard holds as text; empty if nothing.
inline std::string clipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
        wxTheClipboard->Close();
    }
    return text;
}

inline wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        board = sim.resetWithOneBoard();
        currentLevel = 0.0f;
        previousLevel = 0.0f;
        sweepColumn = 0;

        frame = new FrameInReach(quantity());
        // Ticks come from the test unless a test starts the timer again.
        frame->m_timer->Stop();
        frame->Show();
        ASSERT_TRUE(waitUntil([this] { return frame->paints > 0; })) << "the window was never painted";
    }

    void TearDown() override {
        if (frame) {
            frame->m_timer->Stop();
            frame->Destroy();
            waitUntil([] { return wxTopLevelWindows.empty(); });
        }
        releaseBoard();
    }

    // What the window is given to show beside volts and raw: nothing unless a test says.
    virtual std::optional<Quantity> quantity() const { return std::nullopt; }

    // One timer tick through the window's event table.
    void tick() {
        wxTimerEvent event(*frame->m_timer);
        frame->ProcessWindowEvent(event);
    }

    void press(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->ProcessWindowEvent(event);
    }
    void start() { press(ID_START); }
    void stop() { press(ID_STOP); }

    // A real mouse click in the middle of a control.
    void click(wxWindow* control) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
        mouse.MouseClick();
    }

    // One sample of the given raw value read and shown by a tick with sampling on.
    void sample(int raw) {
        sim.setAdcValue(board, raw);
        tick();
    }

    std::string valueText() const { return frame->m_valueText->GetValue().ToStdString(); }
    std::string statusText() const { return frame->m_statusBar->GetStatusText().ToStdString(); }
    int valueFontSize() const { return frame->m_valueText->GetFont().GetPointSize(); }
    wxImage chartImage() const { return frame->m_bitmap.ConvertToImage(); }

    SimBoard sim;
    int board = 0;
    FrameInReach* frame = nullptr;
};
