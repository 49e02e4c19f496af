// The real window given limits, against the simulated board: the status bar
// names the alarm while it holds and only then, through Stop and unplugging;
// each change gives its line on standard error; the values follow a
// quantity set at the desk.
#include <chrono>
#include <string>

#include "expected_window.h"
#include "window_fixture.h"
#ifdef __WXGTK__
#include "text_on_screen.h"
#include "x_screen.h"
#endif

namespace {

class AlarmWindowTest : public WindowTest {
protected:
    // In volts: 512 is 1.802 V, 700 is 2.463 V, 800 is 2.815 V, 100 is 0.352 V.
    void SetUp() override {
        WindowTest::SetUp();
        AlarmLimits limits;
        limits.above = 2.0;
        limits.below = 0.5;
        limits.fault = std::chrono::milliseconds(0);
        frame->BeginAlarms(limits, "");
        start();
    }

    // One tick at `raw` (-1: the board pulled); what it wrote on standard error.
    std::string tickAt(int raw) {
        sim.setPlugged(board, raw >= 0);
        if (raw >= 0) sim.setAdcValue(board, raw);
        testing::internal::CaptureStderr();
        tick();
        return testing::internal::GetCapturedStderr();
    }

    // The status bar's text in UTF-8: the alarm's texts go beyond ASCII.
    std::string status() const { return frame->m_statusBar->GetStatusText().utf8_string(); }
};

// Each step a tick; the status bar and the line after it. A stopped window
// keeps showing what held at its last reading, and judges nothing.
TEST_F(AlarmWindowTest, TheStatusBarNamesTheAlarmWhileItHoldsAndEachChangeHasItsLine) {
    struct Step {
        const char* what;
        int raw;
        bool stopped;
        std::string status;
        std::string line;  // the start of the only line; empty for none
    };
    const Step steps[] = {
        {"inside", 512, false, FOUND, ""},
        {"above", 700, false, FOUND + ALARM_HIGH, "pegelblick: alarm high: 2.463 V above 2.000 V\n"},
        {"further above", 800, false, FOUND + ALARM_HIGH, ""},
        {"stopped while above", 512, true, FOUND + ALARM_HIGH, ""},
        {"back inside after Start", 512, false, FOUND, "pegelblick: alarm cleared after "},
        {"below", 100, false, FOUND + ALARM_LOW, "pegelblick: alarm low: 0.352 V below 0.500 V\n"},
        {"board pulled", -1, false, NOT_FOUND + ALARM_FAULT, "pegelblick: alarm fault: no reading for "},
        {"board back, inside", 512, false, FOUND, "pegelblick: alarm cleared after "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.stopped == frame->m_stopButton->IsEnabled()) step.stopped ? stop() : start();
        const std::string line = tickAt(step.raw);
        EXPECT_EQ(status(), step.status);
        if (step.line.empty()) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line.rfind(step.line, 0), 0u) << line;
            EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        }
    }
    // A clear gives the worst value of the whole alarm.
    EXPECT_EQ(tickAt(1023), "pegelblick: alarm high: 3.600 V above 2.000 V\n");
    EXPECT_EQ(tickAt(800), "");
    const std::string cleared = tickAt(512);
    EXPECT_NE(cleared.find(", worst 3.600 V\n"), std::string::npos) << cleared;
}

// A quantity set at the desk: the readings are judged in it from then on,
// and the lines give its unit and decimals.
TEST_F(AlarmWindowTest, AQuantitySetAtTheDeskIsWhatTheLimitsAreJudgedIn) {
    EXPECT_EQ(tickAt(512), "");
    // 1.802 V is 18.02 cm, above the limit of 2 now.
    frame->ApplyQuantity(Quantity{"Pegel", "cm", 2, {{0, 0}, {3.6, 36}}});
    EXPECT_EQ(tickAt(512), "pegelblick: alarm high: 18.02 cm above 2.00 cm\n");
    EXPECT_EQ(status(), FOUND + ALARM_HIGH);
}

#ifdef __WXGTK__
// The status bar holds the longest texts whole at the standard text size: the
// board's status on the first line, the alarm on the second, neither cut off
// nor shortened, as the screen shows them. The controls stay where a window
// without limits has them.
TEST_F(AlarmWindowTest, TheAlarmStandsWholeOnTheStatusBarsSecondLine) {
    auto* plain = new FrameInReach;
    plain->m_timer->Stop();
    const std::pair<wxWindow*, wxWindow*> controls[] = {{frame->m_valueText, plain->m_valueText},
                                                        {frame->m_voltRadio, plain->m_voltRadio},
                                                        {frame->m_startButton, plain->m_startButton},
                                                        {frame->m_stopButton, plain->m_stopButton}};
    for (const auto& [mine, theirs] : controls) EXPECT_EQ(mine->GetRect(), theirs->GetRect()) << mine->GetLabel();
    plain->Destroy();

    for (const int raw : {700, -1}) {
        tickAt(raw);
        SCOPED_TRACE(status());
        frame->m_statusBar->Refresh();
        frame->m_statusBar->Update();
        spin(300);
        EXPECT_FALSE(frame->m_statusBar->GetField(0).IsEllipsized());
        const wxImage shot = xScreenshot(frame->m_statusBar->GetScreenRect());
        wxRect field;
        frame->m_statusBar->GetFieldRect(0, field);
        const std::vector<InkLine> lines = inkLines(field.width, field.height, [&](int x, int y) {
            const wxColour c = pixel(shot, field.x + x, field.y + y);
            return c.Red() + c.Green() + c.Blue() < 3 * 160;
        });
        ASSERT_EQ(lines.size(), 2u);
        for (const InkLine& line : lines) {
            EXPECT_LT(line.right, field.width - 1) << "the text runs to the field's end";
            EXPECT_GT(field.y + line.top, 0) << "cut off at the top";
            EXPECT_LT(field.y + line.bottom, shot.GetHeight() - 1) << "cut off at the bottom";
        }
    }
}
#endif

}  // namespace
