// The window driven by real key presses (the toolkit's input simulator: XTest
// on X11, SendInput on Windows): the focus moves among the enabled controls,
// the focused button is pressed by Space, Ctrl+W closes the window.
#include "window_fixture.h"

namespace {

class KeyboardTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Keys go to the window under the pointer where no window manager
        // hands out the focus (a bare X server).
        frame->Raise();
        wxUIActionSimulator().MouseMove(frame->GetScreenRect().GetPosition() + frame->GetSize() / 2);
        // The display's scale the run stands on, in the test report.
        RecordProperty("dpi", frame->FromDIP(96));
        frame->m_voltRadio->SetFocus();
        ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == frame->m_voltRadio; }))
            << "focus on " << focusName();
    }

    void key(int keyCode, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator().Char(keyCode, modifiers);
        spin(300);
    }

    std::string focusName() const {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus ? focus->GetLabel().ToStdString() : std::string("nothing");
    }

    // Waits until the focus is on `control`; false after a while.
    bool focusReaches(const wxWindow* control) {
        return waitUntil([&] { return wxWindow::FindFocus() == control; }, 3000);
    }
};

TEST_F(KeyboardTest, TabAndShiftTabMoveAmongTheEnabledControls) {
    // Stopped: the value box and Stop are disabled and get no turn.
    key(WXK_TAB);
    EXPECT_TRUE(focusReaches(frame->m_startButton)) << focusName();
    key(WXK_TAB);
    EXPECT_TRUE(focusReaches(frame->m_voltRadio)) << focusName();
    key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(focusReaches(frame->m_startButton)) << focusName();
    key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(focusReaches(frame->m_voltRadio)) << focusName();
}

// The arrow keys move the focus between the radio buttons and select the one
// it lands on, as GTK and Windows' own dialogs do.
TEST_F(KeyboardTest, TheArrowKeysMoveBetweenTheRadioButtonsAndSelect) {
    key(WXK_RIGHT);
    EXPECT_TRUE(focusReaches(frame->m_rawRadio)) << focusName();
    EXPECT_TRUE(waitUntil([&] { return frame->m_rawRadio->GetValue(); }, 3000));
    EXPECT_FALSE(frame->m_voltRadio->GetValue());
    key(WXK_LEFT);
    EXPECT_TRUE(focusReaches(frame->m_voltRadio)) << focusName();
    EXPECT_TRUE(waitUntil([&] { return frame->m_voltRadio->GetValue(); }, 3000));
    EXPECT_FALSE(frame->m_rawRadio->GetValue());
}

TEST_F(KeyboardTest, SpacePressesTheFocusedButtonAndTheFocusMovesToTheOther) {
    key(WXK_TAB);
    ASSERT_TRUE(focusReaches(frame->m_startButton)) << focusName();
    key(WXK_SPACE);
    EXPECT_TRUE(frame->m_stopButton->IsEnabled()) << "Start was not pressed";
    EXPECT_TRUE(focusReaches(frame->m_stopButton)) << focusName();
    key(WXK_SPACE);
    EXPECT_TRUE(frame->m_startButton->IsEnabled()) << "Stop was not pressed";
    EXPECT_TRUE(focusReaches(frame->m_startButton)) << focusName();
}

TEST_F(KeyboardTest, CtrlWClosesTheWindowThroughItsCloseEvent) {
    bool closeEvent = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closeEvent = true;
        event.Skip();
    });
    key('W', wxMOD_CONTROL);
    EXPECT_TRUE(closeEvent);
    EXPECT_TRUE(waitUntil([] { return wxTopLevelWindows.empty(); })) << "the window is still there";
    frame = nullptr;  // destroyed by its own close handler
}

}  // namespace
