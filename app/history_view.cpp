/*
 * Works out which stretch of the data is shown. all_ comes first and shows everything, live_ keeps
 * the end at the newest data, and otherwise to_ and span_ fix the stretch; zoom and pan start from
 * what visible returns.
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
    const TimeStretch shown = visible(data);
    const milliseconds wanted(static_cast<milliseconds::rep>(double(shown.length().count()) * factor));
    if (wanted >= data.length()) {
        showAll();
        return;
    }
    const milliseconds span = std::max(wanted, MIN_SPAN);
    if (span >= data.length()) {
        showAll();
        return;
    }
    const auto middle = shown.from + shown.length() / 2;
    // The returns above leave a span shorter than the data, so the clamp's lower bound stays below
    // its upper one. A live view ends at the newest data and needs no to_.
    if (!live_) to_ = std::clamp(middle + span / 2, data.from + span, data.to);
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
    // Reaching the newest end turns live on again; stopping short of it turns live off.
    live_ = to_ >= data.to;
}

void HistoryView::showAll() {
    all_ = true;
    live_ = true;
}

void HistoryView::follow(TimeStretch data) {
    if (!all_ && span_ >= data.length()) all_ = true;
    live_ = true;
}
