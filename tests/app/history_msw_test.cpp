// The history window under Windows (wine), at the display scale the test
// runs at (100 % and 200 %): this run's history opened from the main window's
// menu command, its statistics and its trace read back from the screen, and
// a recording's window with its texts; nothing clipped at either scale.
#include <wx/datetime.h>
#include <wx/display.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "expected_window.h"
#include "history_frame.h"
#include "history_plot.h"
#include "history_window_parts.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono;

class HistoryMswTest : public WindowTest {
protected:
    void TearDown() override {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* history = dynamic_cast<HistoryFrame*>(window)) history->Destroy();
        WindowTest::TearDown();
    }

    HistoryFrame* shown(HistoryFrame* history) {
        if (!history) return nullptr;
        history->Raise();
        waitUntil([&] { return history->IsShownOnScreen() && !history->Busy(); });
        spin(500);
        return history;
    }

    HistoryFrame* openFromTheMenu() {
        wxCommandEvent chosen(wxEVT_MENU, ID_HISTORY);
        frame->ProcessWindowEvent(chosen);
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* history = dynamic_cast<HistoryFrame*>(window)) return shown(history);
        return nullptr;
    }

    // Every text and button as wide and high as its text needs, at any scale.
    static void expectNothingClipped(HistoryFrame* history) {
        std::vector<wxControl*> controls;
        collect(history, controls);
        for (wxControl* control : controls) {
            if (!control->IsShown() || control->GetLabel().empty()) continue;
            const wxSize needed = control->GetBestSize(), has = control->GetSize();
            EXPECT_GE(has.x, needed.x) << control->GetLabel();
            EXPECT_GE(has.y, needed.y) << control->GetLabel();
        }
    }

    // Today at 10:00 local time.
    const system_clock::time_point start_ =
        system_clock::time_point(milliseconds((wxDateTime::Today() + wxTimeSpan::Hours(10)).GetValue().GetValue()));
};

TEST_F(HistoryMswTest, TheMenuOpensTheRunsHistoryWithItsStatisticsAndTrace) {
    // 512 for 2 s, 1023 for 2 s, unplugged for 1 s, 0 for 2 s.
    for (int i = 0; i < 70; ++i) {
        const bool unplugged = i >= 40 && i < 50;
        const int raw = i < 20 ? 512 : i < 40 ? 1023 : 0;
        frame->KeepTick(Reading{start_ + i * milliseconds(100), unplugged ? ReadingState::noBoard : ReadingState::ok,
                                unplugged ? 0 : raw});
    }
    HistoryFrame* history = openFromTheMenu();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetTitle().utf8_string(), HISTORY_TITLE);
    EXPECT_EQ(labelStarting(history, "Minimum"), "Minimum: 0.000 V um 10:00:05.000");
    EXPECT_EQ(labelStarting(history, "Maximum"), "Maximum: 3.600 V um 10:00:02.000");
    EXPECT_EQ(labelStarting(history, "Mittelwert"), "Mittelwert: 1.801 V");
    EXPECT_EQ(labelStarting(history, "Messwerte"), "Messwerte: 60");
    EXPECT_EQ(labelStarting(history, "Fehlende"), "Fehlende Takte: 10");
    // Sized in device-independent pixels: twice as large at 200 %, as far
    // as nine tenths of the screen allow, and never below its least size.
    const wxSize screen = wxDisplay(0u).GetClientArea().GetSize();
    EXPECT_EQ(history->GetClientSize().x,
              std::max(history->FromDIP(420), std::min(history->FromDIP(800), screen.x * 9 / 10)));
    EXPECT_EQ(history->GetClientSize().y,
              std::max(history->FromDIP(440), std::min(history->FromDIP(520), screen.y * 9 / 10)));
    expectNothingClipped(history);

    std::vector<HistoryPlot*> plots;
    collect(history, plots);
    ASSERT_EQ(plots.size(), 1u);
    const wxRect area = plots.front()->PlotArea();
    const wxImage image = screenOfClient(plots.front());
    const auto column = [&](double second) { return area.x + int(second / 10.0 * area.width); };
    const auto row = [&](int raw) { return int(std::lround(area.GetBottom() - raw * (area.height - 1) / 1023.0)); };
    const auto hasTraceNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (isTrace(image, x, y + dy)) return true;
        return false;
    };
    for (const auto& [from, to, raw] : {std::tuple{0.3, 1.7, 512}, {2.3, 3.7, 1023}, {5.3, 6.7, 0}})
        for (int x = column(from); x <= column(to); x += 3)
            EXPECT_TRUE(hasTraceNear(x, row(raw))) << "no trace at column " << x << " for " << raw;
    for (int x = column(4.0) + 3; x <= column(5.0) - 3; ++x)
        for (int y = area.y; y <= area.GetBottom(); ++y)
            ASSERT_FALSE(isTrace(image, x, y)) << "trace in the gap at " << x << "," << y;
}

TEST_F(HistoryMswTest, ARecordingOpensInAWindowOfItsOwn) {
    HistoryFrame* history =
        shown(HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(HISTORY_FIXTURES "/bad_numbers.csv")));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetTitle().utf8_string(), historyTitleOf("bad_numbers.csv"));
    EXPECT_EQ(labelStarting(history, "Minimum"), "Minimum: 1.802 V um 16.12.2026 10:30:00.000");
    EXPECT_EQ(labelStarting(history, "Maximum"), "Maximum: 3.600 V um 16.12.2026 10:30:00.900");
    EXPECT_EQ(labelStarting(history, "Messwerte"), "Messwerte: 3");
    EXPECT_EQ(history->Message().utf8_string(),
              "7 Zeilen \xC3\xBC"
              "bersprungen");
    expectNothingClipped(history);
}

}  // namespace
