// Which stretch the history window shows after a series of zooms and pans,
// over two minutes of data, without a display.
#include "history_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono;

// A whole number of days after the clock's epoch, so the results don't depend on when the test
// runs.
const system_clock::time_point START = system_clock::time_point(hours(24 * 20000));
const TimeStretch TWO_MINUTES{START, START + seconds(120)};

enum class Do { zoomIn, zoomOut, back, on, all, follow, zoomInAtLeft };

// Each step gets the same two minutes, as if no reading arrived between steps. A zoom factor below
// 1 narrows the view; 0.5 and 2 undo each other unless a limit cuts in. Pans are fractions of the
// span shown, not of the data: a quarter is 15 s while 60 s are visible.
void apply(HistoryView& view, Do what) {
    switch (what) {
        case Do::zoomIn:
            view.zoom(0.5, TWO_MINUTES);
            break;
        case Do::zoomOut:
            view.zoom(2, TWO_MINUTES);
            break;
        case Do::back:
            view.pan(-0.25, TWO_MINUTES);
            break;
        case Do::on:
            view.pan(0.25, TWO_MINUTES);
            break;
        case Do::all:
            view.showAll();
            break;
        case Do::follow:
            view.follow(TWO_MINUTES);
            break;
        case Do::zoomInAtLeft:
            // The 0.0 keeps the left edge in place, so the right edge leaves the newest reading,
            // 120 s to 60 s, and the view stops being live.
            view.zoomAround(0.5, 0.0, TWO_MINUTES);
            break;
    }
}

struct Case {
    const char* name;
    std::vector<Do> steps;
    double from, to;  // seconds after the first tick
    bool live;
};

TEST(HistoryView, ZoomAndPanStayWithinTheDataAndLiveFollowsOnlyAtTheNewest) {
    // The held zoom, traced: 60 to 120 s after the first zoom, 30 to 90 after two pans, then half
    // the span around 60 gives 45 to 75.
    const Case cases[] = {
        {"at first everything", {}, 0, 120, true},
        {"zoom in keeps the newest at the right", {Do::zoomIn}, 60, 120, true},
        {"never narrower than 10 s", {Do::zoomIn, Do::zoomIn, Do::zoomIn, Do::zoomIn, Do::zoomIn}, 110, 120, true},
        {"never wider than everything", {Do::zoomIn, Do::zoomOut, Do::zoomOut}, 0, 120, true},
        {"back a quarter holds still", {Do::zoomIn, Do::back}, 45, 105, false},
        {"back stops at the first tick", {Do::zoomIn, Do::back, Do::back, Do::back, Do::back, Do::back}, 0, 60, false},
        {"on again to the newest follows", {Do::zoomIn, Do::back, Do::on}, 60, 120, true},
        {"on stops at the newest", {Do::zoomIn, Do::back, Do::on, Do::on}, 60, 120, true},
        {"a held view zooms around its middle", {Do::zoomIn, Do::back, Do::back, Do::zoomIn}, 45, 75, false},
        {"follow keeps the span", {Do::zoomIn, Do::back, Do::back, Do::zoomIn, Do::follow}, 90, 120, true},
        {"everything from anywhere", {Do::zoomIn, Do::back, Do::all}, 0, 120, true},
        {"nothing to pan in everything", {Do::back}, 0, 120, true},
        {"zoom at the left edge keeps it", {Do::zoomInAtLeft}, 0, 60, false},
    };
    for (const Case& c : cases) {
        // A fresh view for each row, so that no zoom or pan carries over; the row without steps
        // checks the initial state.
        HistoryView view;
        for (Do step : c.steps) apply(view, step);
        const TimeStretch shown = view.visible(TWO_MINUTES);
        EXPECT_EQ(duration_cast<milliseconds>(shown.from - START).count(), milliseconds(seconds(1)).count() * c.from)
            << c.name;
        EXPECT_EQ(duration_cast<milliseconds>(shown.to - START).count(), milliseconds(seconds(1)).count() * c.to)
            << c.name;
        // Checked apart from the edges, which alone don't tell whether the view would move on with
        // new readings.
        EXPECT_EQ(view.live(), c.live) << c.name;
    }
}

TEST(HistoryView, ALiveViewMovesWithNewReadingsAndAHeldOneDoesNot) {
    HistoryView live, held;
    live.zoom(0.25, TWO_MINUTES);
    held.zoom(0.25, TWO_MINUTES);
    // Half of the 30 s shown: from 90 to 120 s back to 75 to 105, which must stay when the data
    // grows to 150 s.
    held.pan(-0.5, TWO_MINUTES);
    const TimeStretch later{START, START + seconds(150)};
    EXPECT_EQ(live.visible(later).to, later.to);
    EXPECT_EQ(live.visible(later).length(), seconds(30));
    EXPECT_EQ(held.visible(later).to, START + seconds(105));
}

// Fewer than 10 s of data fill the plot from the left, as they come.
TEST(HistoryView, AShortRunStartsAtTheLeftOfTenSeconds) {
    HistoryView view;
    const TimeStretch short_{START, START + seconds(3)};
    // Halving 3 s would go below the 10 s minimum, so the view reaches past the last reading
    // instead.
    view.zoom(0.5, short_);
    EXPECT_EQ(view.visible(short_).from, START);
    EXPECT_EQ(view.visible(short_).to, START + seconds(10));
}

}  // namespace
