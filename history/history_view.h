// Which stretch of time the history window shows: everything, or a span
// that either follows the newest reading (live) or holds still where the
// user panned to. No toolkit: the window asks it for the visible stretch
// whenever it draws.
#pragma once

#include <chrono>

struct TimeStretch {
    std::chrono::system_clock::time_point from, to;
    std::chrono::milliseconds length() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
    }
};

class HistoryView {
public:
    // No view is narrower, so that a few ticks never fill the whole plot.
    static constexpr std::chrono::milliseconds MIN_SPAN = std::chrono::seconds(10);

    // The stretch shown, given where the data lies: from the first tick to
    // the end of the newest one. Everything starts at the first tick and is
    // at least MIN_SPAN long.
    TimeStretch visible(TimeStretch data) const;

    // Narrows (factor < 1) or widens the span, between MIN_SPAN and
    // everything. A live view keeps its right edge at the newest reading; a
    // still one keeps its middle.
    void zoom(double factor, TimeStretch data);
    // The same around the moment at `anchor` (0: left edge, 1: right edge),
    // which stays where it is, as far as the data allows: the view follows
    // the newest reading afterwards only when its right edge is there.
    void zoomAround(double factor, double anchor, TimeStretch data);
    // Moves the view by a fraction of its span (negative: back in time),
    // never beyond the data. Moving back holds the view still; reaching the
    // newest reading follows it again.
    void pan(double fraction, TimeStretch data);
    void showAll();
    // Follows the newest reading again, at the span shown.
    void follow(TimeStretch data);
    // Stops following: the stretch shown now stays as newer readings come.
    void hold(TimeStretch data);
    // Shows `time` in the middle at the span shown, as far as the data
    // allows; everything stays everything.
    void centre(std::chrono::system_clock::time_point time, TimeStretch data);

    bool live() const { return live_; }

private:
    bool all_ = true;
    bool live_ = true;
    std::chrono::milliseconds span_{MIN_SPAN};
    std::chrono::system_clock::time_point to_;  // the right edge while not live
};
