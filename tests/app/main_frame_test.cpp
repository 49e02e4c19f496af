/*
 * Checks the main window's state after construction, its timer, icons and layout, and what Start,
 * Stop and closing do to it. The tests work on the frame that the WindowTest fixture provides,
 * while the timer test builds and destroys its own. Steps that depend on events wait for a visible
 * result before the next check. The control tests compare the four buttons with one of two fixed
 * patterns, stopped or running.
 */
#include "expected_window.h"
#include "window_fixture.h"

namespace {

using MainFrameTest = WindowTest;

struct ControlState {
    // The initialisers below are positional, so reordering these fields would silently change what
    // STOPPED and RUNNING mean.
    bool start, stop, volt, raw;
};

// Uses EXPECT throughout, so one failing run reports all the controls that differ, each tagged
// with the moment given in `when`.
void expectControls(FrameInReach* frame, ControlState enabled, const char* when) {
    EXPECT_EQ(frame->m_startButton->IsEnabled(), enabled.start) << when;
    EXPECT_EQ(frame->m_stopButton->IsEnabled(), enabled.stop) << when;
    EXPECT_EQ(frame->m_voltRadio->IsEnabled(), enabled.volt) << when;
    EXPECT_EQ(frame->m_rawRadio->IsEnabled(), enabled.raw) << when;
}

constexpr ControlState STOPPED{true, false, true, true};
constexpr ControlState RUNNING{false, true, false, false};

TEST_F(MainFrameTest, StartsStoppedWithVoltsSelectedAndAnEmptyDisabledValueBox) {
    EXPECT_EQ(frame->GetTitle(), "Pegelblick");
    expectControls(frame, STOPPED, "after start");
    EXPECT_TRUE(frame->m_voltRadio->GetValue());
    EXPECT_FALSE(frame->m_rawRadio->GetValue());
    EXPECT_EQ(valueText(), "");
    EXPECT_FALSE(frame->m_valueText->IsEnabled());
    EXPECT_FALSE(frame->m_valueText->IsEditable());
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(frame->m_statusBar->GetFieldsCount(), 1);

    EXPECT_EQ(frame->m_startButton->GetLabel(), "Start");
    EXPECT_EQ(frame->m_startButton->GetId(), ID_START);
    EXPECT_EQ(frame->m_stopButton->GetLabel(), "Stop");
    EXPECT_EQ(frame->m_stopButton->GetId(), ID_STOP);
    EXPECT_EQ(frame->m_voltRadio->GetLabel(), "Spannung");
    EXPECT_EQ(frame->m_rawRadio->GetLabel(), "10Bit-Wert");
}

TEST_F(MainFrameTest, TheTimerRunsFromConstructionEveryHundredMilliseconds) {
    auto* other = new FrameInReach;
    EXPECT_TRUE(other->m_timer->IsRunning());
    EXPECT_EQ(other->m_timer->GetInterval(), 100);
    EXPECT_FALSE(other->m_timer->IsOneShot());
    EXPECT_EQ(other->m_timer->GetId(), ID_TIMER);
    // Destroy() on a top-level window only queues the deletion, so the timer is stopped first to
    // prevent ticks in between.
    other->m_timer->Stop();
    other->Destroy();
}

TEST_F(MainFrameTest, CarriesTheIconAtEverySize) {
    const wxIconBundle icons = frame->GetIcons();
    const int sizes[] = {256, 128, 96, 72, 64, 48, 32, 24, 16};
    // Nine icons in total, and each of the nine distinct sizes found below, means the bundle holds
    // no other size.
    ASSERT_EQ(icons.GetIconCount(), std::size(sizes));
    for (int size : sizes) {
        // An exact lookup yields an invalid icon when the size is absent, instead of falling back
        // to another size.
        const wxIcon icon = icons.GetIconOfExactSize(size);
        EXPECT_TRUE(icon.IsOk()) << size;
    }
}

TEST_F(MainFrameTest, HasAFixedSizeOf300By330) {
    EXPECT_EQ(frame->GetMinSize(), wxSize(300, 330));
    EXPECT_EQ(frame->GetMaxSize(), wxSize(300, 330));
    EXPECT_EQ(frame->GetSize(), wxSize(300, 330));
    // The client area, the status bar below it and the frame's own borders
    // (none under a bare X server, caption and edges on Windows) fill it exactly.
    const wxPoint border = frame->ClientToScreen(wxPoint(0, 0)) - frame->GetScreenPosition();
    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(border.x + client.x + border.x, 300);
    // border.y includes any caption, so the bottom edge is taken from the side border, border.x.
    // With no borders, client height plus status bar must be 330.
    EXPECT_EQ(border.y + client.y + frame->m_statusBar->GetSize().y + border.x, 330);
}

TEST_F(MainFrameTest, ControlsStayInsideTheWindowAndOffTheChartField) {
    const wxRect client(frame->GetClientSize());
    const wxRect field(CHART_LEFT, CHART_TOP, CHART_WIDTH, CHART_HEIGHT);
    const wxWindow* controls[] = {frame->m_valueText, frame->m_voltRadio, frame->m_rawRadio, frame->m_startButton,
                                  frame->m_stopButton};
    for (const wxWindow* control : controls) {
        const wxRect rect = control->GetRect();
        const std::string name = control->GetName().ToStdString() + " " + control->GetLabel().ToStdString();
        EXPECT_TRUE(client.Contains(rect)) << name << " at " << rect.y << ".." << rect.GetBottom();
        EXPECT_FALSE(field.Intersects(rect)) << name << " at rows " << rect.y << ".." << rect.GetBottom();
    }
    // The value box keeps its size.
    EXPECT_EQ(frame->m_valueText->GetSize(), wxSize(246, 45));
    EXPECT_EQ(frame->m_startButton->GetSize(), wxSize(70, 25));
    // The screen agrees: every pixel of the field is the chart's black.
    const wxImage screen = screenOfClient(frame);
    // CHART_BOTTOM and CHART_RIGHT are themselves part of the field, hence <=. ASSERT ends the
    // test at the first wrong pixel instead of reporting thousands.
    for (int y = CHART_TOP; y <= CHART_BOTTOM; ++y)
        for (int x = CHART_LEFT; x <= CHART_RIGHT; ++x)
            ASSERT_EQ(pixel(screen, x, y), *wxBLACK) << "pixel " << x << "," << y;
}

TEST_F(MainFrameTest, StartAndStopByClicksSwitchTheControlsAndKeepTheMode) {
    // Volts is selected at start, so choosing the other mode first reveals a Start or Stop that
    // resets the selection.
    click(frame->m_rawRadio);
    ASSERT_TRUE(waitUntil([&] { return frame->m_rawRadio->GetValue(); }));
    EXPECT_FALSE(frame->m_voltRadio->GetValue());

    click(frame->m_startButton);
    ASSERT_TRUE(waitUntil([&] { return frame->m_stopButton->IsEnabled(); }));
    expectControls(frame, RUNNING, "after Start");

    click(frame->m_stopButton);
    ASSERT_TRUE(waitUntil([&] { return frame->m_startButton->IsEnabled(); }));
    expectControls(frame, STOPPED, "after Stop");
    EXPECT_TRUE(frame->m_rawRadio->GetValue());
    EXPECT_FALSE(frame->m_voltRadio->GetValue());
}

TEST_F(MainFrameTest, ClosingWhileSamplingStopsTheTimerAndReleasesTheBoard) {
    start();
    frame->m_timer->Start(100);
    // Closing before the board is found would leave the handle count below proving little.
    ASSERT_TRUE(waitUntil([&] { return statusText() == FOUND; }));

    ASSERT_TRUE(frame->Close());
    // The frame can still be read here because its deletion is deferred until events are
    // processed; after the next wait the pointer dangles and is cleared.
    EXPECT_FALSE(frame->m_timer->IsRunning());
    ASSERT_TRUE(waitUntil([] { return wxTopLevelWindows.empty(); }));
    frame = nullptr;
    EXPECT_EQ(sim.openHandles(), 0);

    const int scans = sim.initCalls();
    // 400 ms covers about four periods of the 100 ms timer, enough for a surviving tick to raise
    // the count.
    spin(400);
    EXPECT_EQ(sim.initCalls(), scans) << "a tick arrived after the window closed";
}

}  // namespace
