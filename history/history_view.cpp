/*
 * Keeps the choice of stretch as state and works out the actual one from the data extent given
 * with each call. While the view is live, the right edge comes from that extent and to_ is not
 * read, so it may be stale. Calls that move or hold the view therefore start from visible() and
 * store to_ and span_ together.
 */
#include "history_view.h"

#include <algorithm>

using std::chrono::milliseconds;

TimeStretch HistoryView::visible(TimeStretch data) const {
    if (all_) return {data.from, std::max(data.to, data.from + MIN_SPAN)};
    const auto to = live_ ? data.to : to_;
    return {to - span_, to};
}

void HistoryView::zoom(double factor, TimeStretch data) {
    if (live_)
        zoomAround(factor, 1.0, data);
    else
        zoomAround(factor, 0.5, data);
}

void HistoryView::zoomAround(double factor, double anchor, TimeStretch data) {
    const TimeStretch shown = visible(data);
    const milliseconds wanted(static_cast<milliseconds::rep>(double(shown.length().count()) * factor));
    const milliseconds span = std::max(wanted, MIN_SPAN);
    // Past this test the span is shorter than the data, which std::clamp below needs: its lower
    // bound must not exceed its upper.
    if (span >= data.length()) {
        showAll();
        return;
    }
    anchor = std::clamp(anchor, 0.0, 1.0);
    // With 100 s shown, factor 0.5 and anchor 0.25, the fixed moment lies 25 s in and the new
    // right edge 37.5 s after it, leaving 12.5 s, again a quarter, on its left.
    const auto at = shown.from + milliseconds(static_cast<milliseconds::rep>(double(shown.length().count()) * anchor));
    const auto to = at + milliseconds(static_cast<milliseconds::rep>(double(span.count()) * (1 - anchor)));
    to_ = std::clamp(to, data.from + span, data.to);
    live_ = to_ >= data.to;
    span_ = span;
    all_ = false;
}

void HistoryView::pan(double fraction, TimeStretch data) {
    const TimeStretch shown = visible(data);
    const milliseconds span = shown.length();
    if (span >= data.length()) return;  // everything is in view
    const milliseconds shift(static_cast<milliseconds::rep>(double(span.count()) * fraction));
    to_ = std::clamp(shown.to + shift, data.from + span, data.to);
    span_ = span;
    all_ = false;
    live_ = to_ >= data.to;
}

void HistoryView::showAll() {
    all_ = true;
    live_ = true;
}

void HistoryView::hold(TimeStretch data) {
    const TimeStretch shown = visible(data);
    to_ = shown.to;
    span_ = shown.length();
    all_ = false;
    live_ = false;
}

void HistoryView::centre(std::chrono::system_clock::time_point time, TimeStretch data) {
    const milliseconds span = visible(data).length();
    if (span >= data.length()) return;
    to_ = std::clamp(time + span / 2, data.from + span, data.to);
    span_ = span;
    all_ = false;
    live_ = to_ >= data.to;
}

void HistoryView::follow(TimeStretch data) {
    // A span longer than the data would begin before the first tick.
    if (!all_ && span_ >= data.length()) all_ = true;
    live_ = true;
}
