// The history window of a run, in the real window against the simulated
// board: opened from the context menu and by Ctrl+H, its statistics labels,
// the trace and the gaps in a screenshot, zoom and pan by real key presses,
// and following the newest reading.
#include <wx/datetime.h>
#include <wx/tglbtn.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context_menu.h"
#include "expected_window.h"
#include "history_frame.h"
#include "history_plot.h"
#include "history_window_parts.h"
#include "quantity.h"
#include "spawned_child.h"
#include "temporary_folder.h"
#include "value_text.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono;

const wxString MENU_HISTORY = wxString::FromUTF8("Verlauf\xE2\x80\xA6");
const wxString EN_DASH = wxString::FromUTF8("\xE2\x80\x93");

// Today at 10:00 local time: no span of the tests crosses midnight.
system_clock::time_point todayAtTen() {
    const wxDateTime ten = wxDateTime::Today() + wxTimeSpan::Hours(10);
    return system_clock::time_point(milliseconds(ten.GetValue().GetValue()));
}

class HistoryWindowTest : public WindowTest {
protected:
    void TearDown() override {
        for (HistoryFrame* window : historyWindows()) window->Destroy();
        WindowTest::TearDown();
    }

    std::vector<HistoryFrame*> historyWindows() const {
        std::vector<HistoryFrame*> found;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* history = dynamic_cast<HistoryFrame*>(window))
                if (!history->IsBeingDeleted()) found.push_back(history);
        return found;
    }

    // Keys go to the window under the pointer where no window manager hands
    // out the focus (a bare X server).
    void pointAt(wxWindow* window) {
        wxUIActionSimulator().MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        spin(100);
    }

    HistoryFrame* openByCtrlH() {
        frame->Raise();
        pointAt(frame);
        frame->m_voltRadio->SetFocus();
        wxUIActionSimulator().Char('h', wxMOD_CONTROL);
        waitUntil([&] { return !historyWindows().empty(); }, 5000);
        return historyWindows().empty() ? nullptr : historyWindows().front();
    }

    // Shown and painted, with the pointer over it for the keys.
    HistoryFrame* openShown() {
        HistoryFrame* history = openByCtrlH();
        if (!history) return nullptr;
        history->Raise();
        waitUntil([&] { return history->IsShownOnScreen(); }, 5000);
        spin(500);
        pointAt(plot(history));
        return history;
    }

    static HistoryPlot* plot(HistoryFrame* history) { return findIn<HistoryPlot>(history); }

    void keep(system_clock::time_point time, ReadingState state, int raw) {
        frame->KeepTick(Reading{time, state, state == ReadingState::ok ? raw : 0});
    }

    // Ticks a period apart from `from` for `count` periods; returns the time after.
    system_clock::time_point keepRun(system_clock::time_point from, int count, ReadingState state, int raw) {
        for (int i = 0; i < count; ++i) keep(from + i * milliseconds(SAMPLING_PERIOD_MS), state, raw);
        return from + count * milliseconds(SAMPLING_PERIOD_MS);
    }

    // 512 for 2 s, 1023 for 2 s, unplugged for 1 s, 0 for 2 s, from 10:00.
    void keepTheKnownRun() {
        auto at = keepRun(start_, 20, ReadingState::ok, 512);
        at = keepRun(at, 20, ReadingState::ok, 1023);
        at = keepRun(at, 10, ReadingState::noBoard, 0);
        keepRun(at, 20, ReadingState::ok, 0);
    }

    void key(int keyCode) {
        wxUIActionSimulator().Char(keyCode);
        spin(200);
    }

    // A live view's texts follow new readings within a second: the label
    // beginning with `start` once it reads `expected`, or as it reads after
    // two seconds.
    std::string labelSoon(HistoryFrame* history, const char* start, const std::string& expected) {
        waitUntil([&] { return labelStarting(history, start) == expected; }, 2000);
        return labelStarting(history, start);
    }

    const system_clock::time_point start_ = todayAtTen();
};

TEST_F(HistoryWindowTest, TheContextMenuAndCtrlHOpenOneWindowAndRaiseIt) {
    const Shown shown = contextMenuShown(*frame,
                                         [&] {
                                             frame->Raise();
                                             pointAt(frame->m_startButton);
                                             wxUIActionSimulator mouse;
                                             mouse.MouseClick(wxMOUSE_BTN_RIGHT);
                                         },
                                         {WXK_UP, WXK_UP, WXK_RETURN});
    ASSERT_GE(shown.items.size(), 2u);
    EXPECT_EQ(shown.items[shown.items.size() - 2], std::make_pair(MENU_HISTORY, true))
        << "after the other items, before Messgröße…";
    ASSERT_TRUE(waitUntil([&] { return historyWindows().size() == 1; }, 5000)) << "no window from the menu";
    HistoryFrame* history = historyWindows().front();
    EXPECT_EQ(history->GetTitle().utf8_string(), HISTORY_TITLE);
    EXPECT_TRUE(history->HasFlag(wxRESIZE_BORDER));

    EXPECT_EQ(openByCtrlH(), history) << "Ctrl+H raises the open window";
    spin(300);
    EXPECT_EQ(historyWindows().size(), 1u);

    history->Close();
    ASSERT_TRUE(waitUntil([&] { return historyWindows().empty(); }, 5000));
    HistoryFrame* again = openByCtrlH();
    ASSERT_NE(again, nullptr) << "Ctrl+H opens a new one once it was closed";
    EXPECT_EQ(again->GetTitle().utf8_string(), HISTORY_TITLE);
}

// The readings before the window opened are in it; so are those the board
// gives while it is open, through the window's own ticks.
TEST_F(HistoryWindowTest, ItHoldsEveryTickSinceTheFirstAndFollowsTheBoard) {
    start();
    sample(512);
    sim.setPlugged(board, 0);
    tick();
    sim.setPlugged(board, 1);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(labelStarting(history, "Messwerte"), "Messwerte: 1");
    EXPECT_EQ(labelStarting(history, "Fehlende"), "Fehlende Takte: 1");
    sample(1023);
    EXPECT_EQ(labelSoon(history, "Messwerte", "Messwerte: 2"), "Messwerte: 2");
    EXPECT_EQ(labelStarting(history, "Minimum"), labelStarting(history, "Minimum: 1.802 V um "));
    EXPECT_EQ(labelStarting(history, "Maximum"), labelStarting(history, "Maximum: 3.600 V um "));
}

TEST_F(HistoryWindowTest, TheStatisticsOfTheWholeRunInEitherUnit) {
    keepTheKnownRun();
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    struct Unit {
        bool raw;
        std::vector<std::string> expected;
    };
    const Unit units[] = {
        {false,
         {"Minimum: 0.000 V um 10:00:05.000", "Maximum: 3.600 V um 10:00:02.000", "Mittelwert: 1.801 V",
          "Messwerte: 60", "Fehlende Takte: 10"}},
        {true,
         {"Minimum: 0 um 10:00:05.000", "Maximum: 1023 um 10:00:02.000", "Mittelwert: 511.7", "Messwerte: 60",
          "Fehlende Takte: 10"}},
    };
    for (const Unit& unit : units) {
        // As a click on the radio button does.
        (unit.raw ? frame->m_rawRadio : frame->m_voltRadio)->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, (unit.raw ? frame->m_rawRadio : frame->m_voltRadio)->GetId());
        selected.SetEventObject(unit.raw ? frame->m_rawRadio : frame->m_voltRadio);
        (unit.raw ? frame->m_rawRadio : frame->m_voltRadio)->ProcessWindowEvent(selected);
        const std::vector<std::string> shown = labelsOf(history);
        for (const std::string& text : unit.expected)
            EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end())
                << text << (unit.raw ? " in raw units" : " in volts");
    }
    EXPECT_EQ(labelStarting(history, "Zeitraum"), ("Zeitraum: 10:00:00 " + EN_DASH + " 10:00:10 (10 s)").utf8_string());
}

// 145 cm at no volts, down to -20 cm at full scale.
const Quantity FALLING_LEVEL{"Pegel", "cm", 2, {{0, 145}, {3.6, -20}}};

class QuantityHistoryWindowTest : public HistoryWindowTest {
protected:
    std::optional<Quantity> quantity() const override { return FALLING_LEVEL; }

    // As a click on the radio button does.
    void choose(wxRadioButton* radio) {
        radio->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, radio->GetId());
        selected.SetEventObject(radio);
        radio->ProcessWindowEvent(selected);
        spin(300);
    }
};

// With the quantity chosen in the main window, the history shows it: the
// statistics in its unit, and a quantity that falls as the volts rise drawn
// the right way up, its greatest value at the top. Back in volts, volts again.
TEST_F(QuantityHistoryWindowTest, ItFollowsTheMainWindowIntoTheQuantityAndBack) {
    keepTheKnownRun();
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    ASSERT_NE(frame->m_quantityRadio, nullptr);
    choose(frame->m_quantityRadio);
    EXPECT_EQ(labelStarting(history, "Minimum"), "Minimum: -20.00 cm um 10:00:02.000")
        << "where the volts were highest";
    EXPECT_EQ(labelStarting(history, "Maximum"), "Maximum: 145.00 cm um 10:00:05.000");
    const double mean = quantityOfRaw(FALLING_LEVEL, (512 + 1023 + 0) / 3.0);
    EXPECT_EQ(labelStarting(history, "Mittelwert"), "Mittelwert: " + quantityNumber(mean, 2) + " cm");

    HistoryPlot* shownPlot = plot(history);
    ASSERT_NE(shownPlot, nullptr);
    EXPECT_EQ(shownPlot->ValueRange(), std::make_pair(-20.0, 145.0));
    const wxRect area = shownPlot->PlotArea();
    const wxImage image = screenOfClient(shownPlot);
    const auto column = [&](double second) { return area.x + int(second / 10.0 * area.width); };
    const auto row = [&](double value) {
        return int(std::lround(area.GetBottom() - (value + 20) * (area.height - 1) / 165.0));
    };
    struct Level {
        double second;  // after 10:00
        int raw;
    };
    for (const Level level : {Level{1.0, 512}, Level{3.0, 1023}, Level{6.0, 0}}) {
        const int expected = row(quantityOfRaw(FALLING_LEVEL, level.raw));
        bool found = false;
        for (int y = expected - 1; y <= expected + 1; ++y) found = found || isTrace(image, column(level.second), y);
        EXPECT_TRUE(found) << level.raw << " not at row " << expected;
    }
    EXPECT_TRUE(isTrace(image, column(6.0), area.y) || isTrace(image, column(6.0), area.y + 1))
        << "no volts is the most, at the top";

    choose(frame->m_voltRadio);
    EXPECT_EQ(labelStarting(history, "Minimum"), "Minimum: 0.000 V um 10:00:05.000");
    EXPECT_EQ(shownPlot->ValueRange(), std::make_pair(0.0, 3.6));
}

// Each level at the row it maps to, and nothing of the trace where the board
// was unplugged or after the newest reading.
TEST_F(HistoryWindowTest, TheTraceLiesAtItsValuesRowsAndNeverInTheGap) {
    keepTheKnownRun();
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    HistoryPlot* shownPlot = plot(history);
    ASSERT_NE(shownPlot, nullptr);
    const wxRect area = shownPlot->PlotArea();
    const wxImage image = screenOfClient(shownPlot);
    ASSERT_GE(area.width, 300);
    // The view spans 10 s from 10:00.
    const auto column = [&](double second) { return area.x + int(second / 10.0 * area.width); };
    const auto row = [&](int raw) { return int(std::lround(area.GetBottom() - raw * (area.height - 1) / 1023.0)); };
    const auto traceRows = [&](int x) {
        std::vector<int> rows;
        for (int y = area.y; y <= area.GetBottom(); ++y)
            if (isTrace(image, x, y)) rows.push_back(y);
        return rows;
    };

    struct Level {
        double from, to;  // seconds after 10:00, inside the level's stretch
        int raw;
    };
    const Level levels[] = {{0.3, 1.7, 512}, {2.3, 3.7, 1023}, {5.3, 6.7, 0}};
    for (const Level& level : levels) {
        for (int x = column(level.from); x <= column(level.to); ++x) {
            const std::vector<int> rows = traceRows(x);
            ASSERT_FALSE(rows.empty()) << "no trace at column " << x << " for " << level.raw;
            EXPECT_LE(std::abs(rows.front() - row(level.raw)), 1) << "column " << x << " for " << level.raw;
            EXPECT_LE(std::abs(rows.back() - row(level.raw)), 1) << "column " << x << " for " << level.raw;
        }
    }
    // Unplugged from 4 s to 5 s: shaded, no trace; nothing after 7 s.
    for (int x = column(4.0) + 2; x <= column(5.0) - 2; ++x) {
        EXPECT_TRUE(traceRows(x).empty()) << "trace in the gap at column " << x;
        EXPECT_NE(pixel(image, x, (area.y + area.GetBottom()) / 2), wxColour(255, 255, 255))
            << "gap not shaded at " << x;
    }
    for (int x = column(7.0) + 2; x <= area.GetRight(); ++x)
        EXPECT_TRUE(traceRows(x).empty()) << "trace after the newest reading at column " << x;
}

// Two minutes of readings from 10:00: + and - zoom, the arrows pan a quarter
// of the span, Home shows everything; a pan holds the view while readings
// come in, End and "Live" follow again.
TEST_F(HistoryWindowTest, KeysZoomAndPanAndLiveFollowsAgain) {
    auto end = keepRun(start_, 1200, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    const auto span = [&] { return labelStarting(history, "Zeitraum"); };
    const auto text = [](const char* from, const char* to, const char* length) {
        return ("Zeitraum: " + wxString(from) + " " + EN_DASH + " " + to + " (" + length + ")").utf8_string();
    };
    ASSERT_EQ(span(), text("10:00:00", "10:02:00", "2 min"));

    struct Step {
        int key;
        int secondsMore;  // readings that come in after the key
        std::string expected;
    };
    const Step steps[] = {
        {'+', 0, text("10:01:00", "10:02:00", "1 min")},
        {'+', 0, text("10:01:30", "10:02:00", "30 s")},
        {'+', 0, text("10:01:45", "10:02:00", "15 s")},
        {'+', 0, text("10:01:50", "10:02:00", "10 s")},  // never narrower
        {'-', 0, text("10:01:40", "10:02:00", "20 s")},
        {'+', 10, text("10:02:00", "10:02:10", "10 s")},  // live: follows
        {WXK_LEFT, 0, text("10:01:57", "10:02:07", "10 s")},
        {WXK_LEFT, 10, text("10:01:55", "10:02:05", "10 s")},  // held still
        {WXK_END, 0, text("10:02:10", "10:02:20", "10 s")},
        {WXK_LEFT, 0, text("10:02:07", "10:02:17", "10 s")},
        {WXK_RIGHT, 0, text("10:02:10", "10:02:20", "10 s")},  // at the newest again: live
        {WXK_HOME, 0, text("10:00:00", "10:02:20", "2 min 20 s")},
        {'-', 0, text("10:00:00", "10:02:20", "2 min 20 s")},
    };
    for (const Step& step : steps) {
        key(step.key);
        end = keepRun(end, step.secondsMore * 10, ReadingState::ok, 300);
        EXPECT_EQ(labelSoon(history, "Zeitraum", step.expected), step.expected) << "after key " << step.key;
    }

    // "Live" is a toggle, pressed while the view follows: a pan back
    // releases it, a click follows as End does, and another holds still.
    std::vector<wxToggleButton*> toggles;
    collect(history, toggles);
    ASSERT_EQ(toggles.size(), 1u);
    wxToggleButton* live = toggles.front();
    EXPECT_EQ(live->GetLabel(), "Live");
    EXPECT_TRUE(live->GetValue()) << "following after End";
    key('+');
    key(WXK_LEFT);
    EXPECT_FALSE(live->GetValue()) << "held after a pan back";
    const std::string held = span();
    end = keepRun(end, 50, ReadingState::ok, 300);
    EXPECT_EQ(span(), held);
    click(live);
    EXPECT_TRUE(waitUntil([&] { return history->View().live(); }, 3000));
    EXPECT_TRUE(live->GetValue());
    EXPECT_EQ(span(), text("10:01:15", "10:02:25", "1 min 10 s"));
    click(live);
    EXPECT_TRUE(waitUntil([&] { return !history->View().live(); }, 3000));
    EXPECT_FALSE(live->GetValue());
    keepRun(end, 50, ReadingState::ok, 300);
    EXPECT_EQ(span(), text("10:01:15", "10:02:25", "1 min 10 s")) << "held by the button";
}

// "Gehe zu…" puts the moment named in the middle, at the span shown, with
// the cursor on the reading there; a text that names none changes nothing.
TEST_F(HistoryWindowTest, GoToCentresTheViewOnTheMomentNamed) {
    keepRun(start_, 1200, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    for (int zoom = 0; zoom < 4; ++zoom) key('+');
    const auto span = [&](const char* from, const char* to) {
        return ("Zeitraum: " + wxString(from) + " " + EN_DASH + " " + to + " (10 s)").utf8_string();
    };
    ASSERT_EQ(labelStarting(history, "Zeitraum"), span("10:01:50", "10:02:00"));
    const std::string today = wxDateTime::Today().Format("%d.%m.%Y ").utf8_string();
    struct Case {
        std::string text;
        bool named;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"10:00:30", true, "10:00:25", "10:00:35"},      {" " + today + "10:01:00 ", true, "10:00:55", "10:01:05"},
        {today + "10:00", true, "10:00:00", "10:00:10"},  // no further back than the first reading
        {"morgen", false, "10:00:00", "10:00:10"},       {"25:00", false, "10:00:00", "10:00:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(history->GoTo(wxString::FromUTF8(c.text)), c.named);
        EXPECT_EQ(labelStarting(history, "Zeitraum"), span(c.from, c.to));
        EXPECT_FALSE(history->View().live());
        if (!c.named) {
            EXPECT_EQ(history->Message().utf8_string(),
                      "Keine Zeit: " + wxString(c.text).Strip(wxString::both).utf8_string());
        }
    }
    history->GoTo("10:00:30");
    EXPECT_EQ(labelStarting(history, "Messpunkt"), "Messpunkt: 10:00:30.000, 1.056 V");
}

// Ticks coming in ten a second change the live statistics at most once a
// second, so that a screen reader is not told of every tick; the last tick
// is shown all the same.
TEST_F(HistoryWindowTest, LiveTextsChangeAtMostOnceASecond) {
    auto end = keepRun(start_, 10, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    const wxLongLong began = wxGetLocalTimeMillis();
    std::string shown = labelStarting(history, "Messwerte");
    int changes = 0;
    for (int i = 0; i < 30; ++i) {
        end = keepRun(end, 1, ReadingState::ok, 300);
        spin(100);
        const std::string now = labelStarting(history, "Messwerte");
        if (now != shown) ++changes;
        shown = now;
    }
    const double seconds = (wxGetLocalTimeMillis() - began).ToDouble() / 1000;
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, int(seconds) + 1) << "in " << seconds << " s";
    EXPECT_EQ(labelSoon(history, "Messwerte", "Messwerte: 40"), "Messwerte: 40");
}

// Ticks from a clock set back cannot join the history before the clock has
// caught up; the window says how many were left out.
TEST_F(HistoryWindowTest, TicksFromAClockSetBackAreCountedNotLost) {
    const auto end = keepRun(start_, 50, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Message(), "");
    keepRun(start_ - minutes(1), 3, ReadingState::ok, 700);
    EXPECT_EQ(history->Message().utf8_string(),
              "Uhr zur\xC3\xBC"
              "ckgestellt: 3 Takte nicht im Verlauf");
    EXPECT_EQ(labelStarting(history, "Messwerte"), "Messwerte: 50");
    // Once the clock is past the newest tick again, ticks are kept again.
    keepRun(end, 10, ReadingState::ok, 700);
    EXPECT_EQ(labelSoon(history, "Messwerte", "Messwerte: 60"), "Messwerte: 60");
}

// The cursor keys take the view along when the cursor passes its edge.
TEST_F(HistoryWindowTest, TheCursorTakesTheViewAlongPastItsEdge) {
    keepRun(start_, 1200, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    for (int i = 0; i < 4; ++i) key('+');
    ASSERT_EQ(history->Visible().from, start_ + seconds(110));
    HistoryPlot* shownPlot = plot(history);
    const wxRect area = shownPlot->PlotArea();
    wxUIActionSimulator().MouseMove(shownPlot->ClientToScreen(wxPoint(area.x, area.y + area.height / 2)));
    ASSERT_TRUE(
        waitUntil([&] { return labelStarting(history, "Messpunkt") == "Messpunkt: 10:01:50.000, 1.056 V"; }, 3000))
        << labelStarting(history, "Messpunkt");
    key(',');
    key(',');
    EXPECT_EQ(labelStarting(history, "Messpunkt"), "Messpunkt: 10:01:49.800, 1.056 V");
    const TimeStretch shown = history->Visible();
    EXPECT_LE(shown.from, start_ + milliseconds(109800));
    EXPECT_GT(shown.to, start_ + milliseconds(109800));
    EXPECT_EQ(shown.length(), seconds(10));
    EXPECT_FALSE(history->View().live()) << "moved back: held still";
}

// The reading under the pointer, and at the cursor that the keys , and .
// move on from there, across a gap too.
TEST_F(HistoryWindowTest, ThePointerAndTheCursorKeysShowTheNearestReading) {
    keepTheKnownRun();
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    HistoryPlot* shownPlot = plot(history);
    ASSERT_NE(shownPlot, nullptr);
    const wxRect area = shownPlot->PlotArea();
    struct Pointer {
        double second;  // after 10:00, in the 10 s shown
        const char* expected;
    };
    const Pointer pointers[] = {
        {1.0, "Messpunkt: 10:00:01.000, 1.802 V"},
        {3.0, "Messpunkt: 10:00:03.000, 3.600 V"},
        {4.5, "Messpunkt: 10:00:04.500, kein Board"},
        {9.0, "Messpunkt: 10:00:06.900, 0.000 V"},  // after the newest: the newest
    };
    for (const Pointer& pointer : pointers) {
        const int x = area.x + int(std::lround(pointer.second / 10.0 * area.width));
        wxUIActionSimulator().MouseMove(shownPlot->ClientToScreen(wxPoint(x, area.y + area.height / 2)));
        EXPECT_TRUE(waitUntil([&] { return labelStarting(history, "Messpunkt") == pointer.expected; }, 3000))
            << labelStarting(history, "Messpunkt") << " instead of " << pointer.expected;
    }

    // The cursor goes on from the reading the pointer showed, the newest.
    struct Key {
        int key;
        const char* expected;
    };
    const Key keys[] = {
        {',', "Messpunkt: 10:00:06.800, 0.000 V"},
        {'.', "Messpunkt: 10:00:06.900, 0.000 V"},
        {'.', "Messpunkt: 10:00:06.900, 0.000 V"},  // nothing newer
    };
    for (const Key& key : keys) {
        this->key(key.key);
        EXPECT_EQ(labelStarting(history, "Messpunkt"), key.expected);
    }
    // Back over the gap: from the first reading after it to the last before it.
    for (int i = 0; i < 19; ++i) this->key(',');
    EXPECT_EQ(labelStarting(history, "Messpunkt"), "Messpunkt: 10:00:05.000, 0.000 V");
    this->key(',');
    EXPECT_EQ(labelStarting(history, "Messpunkt"), "Messpunkt: 10:00:04.900, kein Board");
}

// Dragging the plot pans it and holds the view; the wheel zooms around the
// pointer, which stays over the same moment.
TEST_F(HistoryWindowTest, DraggingPansAndTheWheelZoomsAroundThePointer) {
    keepRun(start_, 1200, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    HistoryPlot* shownPlot = plot(history);
    ASSERT_NE(shownPlot, nullptr);
    key('+');
    key('+');
    ASSERT_EQ(history->Visible().length(), seconds(30));
    const wxRect area = shownPlot->PlotArea();
    const wxPoint middle = shownPlot->ClientToScreen(wxPoint(area.x + area.width / 2, area.y + area.height / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(middle);
    spin(100);
    mouse.MouseDown();
    for (int step = 1; step <= 4; ++step) {
        mouse.MouseMove(middle + wxSize(step * area.width / 16, 0));
        spin(50);
    }
    mouse.MouseUp();
    spin(200);
    const TimeStretch dragged = history->Visible();
    EXPECT_FALSE(history->View().live());
    EXPECT_EQ(dragged.length(), seconds(30));
    // A quarter of the plot's width to the right: 7.5 s back, to the pixel.
    const auto back = start_ + seconds(120) - dragged.to;
    EXPECT_NEAR(double(duration_cast<milliseconds>(back).count()), 7500.0, 30000.0 / area.width + 1);

    // One notch up at a quarter of the width zooms in by a quarter there.
    const TimeStretch before = history->Visible();
    const int x = area.x + area.width / 4;
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetPosition(wxPoint(x, area.y + area.height / 2));
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    shownPlot->ProcessWindowEvent(wheel);
    const TimeStretch after = history->Visible();
    EXPECT_NEAR(double(after.length().count()), 30000.0 / 1.25, 1.0);
    const auto momentAt = [&](const TimeStretch& shown) {
        return double(duration_cast<milliseconds>(shown.from.time_since_epoch()).count()) +
               double(shown.length().count()) * (x - area.x) / area.width;
    };
    EXPECT_NEAR(momentAt(after), momentAt(before), 2.0) << "the moment under the pointer moved";
}

// "Y anpassen" fits the value axis to the readings shown: two levels 20
// units apart, a few pixels apart on the whole scale, fill the plot.
TEST_F(HistoryWindowTest, FittingTheValueAxisSpreadsTheReadingsShown) {
    keepRun(keepRun(start_, 20, ReadingState::ok, 500), 20, ReadingState::ok, 520);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    HistoryPlot* shownPlot = plot(history);
    ASSERT_NE(shownPlot, nullptr);
    EXPECT_EQ(shownPlot->ValueRange(), std::make_pair(0.0, 3.6)) << "fixed at first, in volts";
    std::vector<wxCheckBox*> boxes;
    collect(history, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetLabel(), "Y anpassen");
    click(boxes[0]);
    ASSERT_TRUE(waitUntil([&] { return boxes[0]->GetValue() && shownPlot->ValueRange().second < 3.5; }, 5000));
    spin(300);
    const auto [low, high] = shownPlot->ValueRange();
    EXPECT_LE(low, voltsFromRaw(500));
    EXPECT_GE(high, voltsFromRaw(520));
    EXPECT_LE(high - low, voltsFromRaw(30));

    const wxRect area = shownPlot->PlotArea();
    const wxImage image = screenOfClient(shownPlot);
    const auto row = [&](int raw) {
        return int(std::lround(area.GetBottom() - (voltsFromRaw(raw) - low) * (area.height - 1) / (high - low)));
    };
    ASSERT_GT(row(500) - row(520), area.height / 2);
    struct Level {
        double second;  // after 10:00, of the 10 s shown
        int raw;
    };
    for (const Level level : {Level{1.0, 500}, Level{3.0, 520}}) {
        const int x = area.x + int(level.second / 10.0 * area.width);
        bool found = false;
        for (int y = row(level.raw) - 1; y <= row(level.raw) + 1; ++y) found = found || isTrace(image, x, y);
        EXPECT_TRUE(found) << level.raw << " not at row " << row(level.raw);
    }
}

}  // namespace

namespace {

// The rows of a workbook as openpyxl, a reader the program does not use,
// reads them: "sheet|d:2026-12-16 10:00:00.100@format|n:512.0|n:1.802|s:ok".
std::vector<std::string> workbookRows(const std::string& path) {
    std::vector<std::string> rows;
    std::istringstream lines(outputOf({"/usr/bin/python3", XLSX_DUMP_SCRIPT, path}));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
}

std::string timeCell(system_clock::time_point time) {
    return "|d:" +
           wxDateTime(wxLongLong(duration_cast<milliseconds>(time.time_since_epoch()).count()))
               .Format("%Y-%m-%d %H:%M:%S.%l")
               .utf8_string() +
           "@";
}

// "Exportieren…" writes the span shown, or every tick of the run, on a
// thread of its own; the window says when the workbook is there.
TEST_F(HistoryWindowTest, ExportWritesTheSpanShownOrTheWholeRunToAWorkbook) {
    // The known run, then 300 up to two minutes.
    keepTheKnownRun();
    keepRun(start_ + seconds(7), 1130, ReadingState::ok, 300);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    key('+');
    key('+');
    key(WXK_LEFT);
    const TimeStretch shown = history->Visible();
    ASSERT_GT(shown.from, start_);
    ASSERT_LT(shown.to, start_ + minutes(2));
    TemporaryFolder folder("history-export");

    struct Case {
        const char* name;
        bool everything;
        system_clock::time_point first, last;  // of the ticks expected
    };
    const auto tickAtOrAfter = [&](system_clock::time_point time) {
        return start_ +
               milliseconds(SAMPLING_PERIOD_MS) *
                   ((duration_cast<milliseconds>(time - start_).count() + SAMPLING_PERIOD_MS - 1) / SAMPLING_PERIOD_MS);
    };
    const Case cases[] = {
        {"shown.xlsx", false, tickAtOrAfter(shown.from), tickAtOrAfter(shown.to) - milliseconds(SAMPLING_PERIOD_MS)},
        {"all.xlsx", true, start_, start_ + 1199 * milliseconds(SAMPLING_PERIOD_MS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "/" + c.name;
        history->StartExport(wxString::FromUTF8(path), c.everything);
        ASSERT_TRUE(waitUntil([&] { return !history->Busy(); }));
        EXPECT_EQ(history->Message().utf8_string(), std::string("Exportiert: ") + c.name);
        const std::vector<std::string> rows = workbookRows(path);
        const size_t ticks = static_cast<size_t>((c.last - c.first) / milliseconds(SAMPLING_PERIOD_MS)) + 1;
        ASSERT_EQ(rows.size(), ticks + 1) << "the header and a row a tick";
        EXPECT_NE(rows.front().find("|s:Zeit|s:Rohwert|s:Spannung [V]|s:Zustand"), std::string::npos) << rows.front();
        EXPECT_NE(rows[1].find(timeCell(c.first)), std::string::npos) << rows[1];
        EXPECT_NE(rows.back().find(timeCell(c.last)), std::string::npos) << rows.back();
    }
    // Every state of the run, as numbers and texts.
    const std::vector<std::string> all = workbookRows(folder.path() + "/all.xlsx");
    ASSERT_EQ(all.size(), 1201u);
    EXPECT_NE(all[1].find("|n:512.0|n:1.802|s:ok"), std::string::npos) << all[1];
    EXPECT_NE(all[21].find("|n:1023.0|n:3.6|s:ok"), std::string::npos) << all[21];
    EXPECT_NE(all[41].find("|||s:kein Board"), std::string::npos) << all[41];
    EXPECT_NE(all[71].find("|n:300.0|n:1.056|s:ok"), std::string::npos) << all[71];
}

// Abbrechen once every row is written, while the workbook is closed (the
// bar pulses): either the earlier file stays as it was and the window says
// the export was cancelled, or, where the cancel came too late, the window
// says it is exported. Never "abgebrochen" about a file it replaced.
TEST_F(HistoryWindowTest, ALateCancelNeverReplacesTheFileItSaysItDidNotExport) {
    // Enough rows that the closing takes a while, even on a fast machine.
    keepRun(start_, 1000000, ReadingState::ok, 512);
    HistoryFrame* history = openShown();
    ASSERT_NE(history, nullptr);
    TemporaryFolder folder("history-export");
    const std::string path = folder.path() + "/keep.xlsx";
    std::ofstream(path) << "the earlier export";
    history->StartExport(wxString::FromUTF8(path), true);
    ASSERT_TRUE(waitUntil([&] { return history->WorkProgress() < 0 || !history->Busy(); }, 120000));
    ASSERT_TRUE(history->Busy()) << "the closing was over before it was seen: " << history->Message();
    auto* cancel = dynamic_cast<wxButton*>(wxWindow::FindWindowByLabel("Abbrechen", history));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->IsShown());
    wxUIActionSimulator mouse;
    mouse.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
    mouse.MouseClick();
    ASSERT_TRUE(waitUntil([&] { return !cancel->IsEnabled() || !history->Busy(); })) << "the click went nowhere";
    ASSERT_TRUE(waitUntil([&] { return !history->Busy(); }, 120000));
    std::ifstream file(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    if (history->Message() == "Export abgebrochen")
        EXPECT_TRUE(content == "the earlier export") << "replaced by " << content.size() << " bytes";
    else
        EXPECT_EQ(history->Message(), "Exportiert: keep.xlsx") << "neither cancelled nor exported";
    EXPECT_EQ(workbookRows(path).size() > 1, history->Message() != "Export abgebrochen") << history->Message();
    EXPECT_TRUE(cancel->IsEnabled()) << "ready for the next export";
}

// Ctrl+W and Esc close the history window and leave the main window, and
// the program, running.
TEST_F(HistoryWindowTest, CtrlWAndEscapeCloseOnlyTheHistoryWindow) {
    keepTheKnownRun();
    const std::pair<int, int> keys[] = {{'w', wxMOD_CONTROL}, {WXK_ESCAPE, wxMOD_NONE}};
    for (const auto& [code, modifiers] : keys) {
        SCOPED_TRACE(code);
        HistoryFrame* history = openShown();
        ASSERT_NE(history, nullptr);
        wxUIActionSimulator().Char(code, modifiers);
        EXPECT_TRUE(waitUntil([&] { return historyWindows().empty(); }, 5000)) << "the history window stays open";
        spin(300);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(frame->IsBeingDeleted()) << "the main window closed too";
    }
}

}  // namespace
