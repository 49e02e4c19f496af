// Moments given in milliseconds from a fixed start, and a plain recount of a
// list of ticks to hold the store's answers against.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "history_store.h"

// 2026-12-16 09:30:00 UTC plus `ms` milliseconds.
inline std::chrono::system_clock::time_point at(long long ms) {
    return std::chrono::system_clock::from_time_t(1797413400) + std::chrono::milliseconds(ms);
}

// Tick by tick, the way a user would count on paper.
class Recount {
public:
    Recount(std::vector<Reading> ticks, long long period) : ticks_(std::move(ticks)), period_(period) {}

    HistoryColumn column(long long from, long long to) const {
        HistoryColumn column;
        // Only ticks in the column, and the one before it and after it, can touch it.
        const size_t first = std::max<size_t>(firstAtOrAfter(from), 1) - 1;
        const size_t last = std::min(firstAtOrAfter(to) + 1, ticks_.size());
        for (size_t i = first; i < last; ++i) {
            const long long t = ms(i);
            const bool ok = ticks_[i].state == ReadingState::ok;
            if (!ok && t < to && t + period_ > from) column.missing = true;
            if (i > 0 && missed(i) > 0 && ms(i - 1) + period_ < to && t > from) column.missing = true;
            if (t < from || t >= to || !ok) continue;
            column.min = column.hasData ? std::min(column.min, ticks_[i].raw) : ticks_[i].raw;
            column.max = column.hasData ? std::max(column.max, ticks_[i].raw) : ticks_[i].raw;
            column.hasData = true;
        }
        return column;
    }

    HistoryStatistics statistics(long long from, long long to) const {
        HistoryStatistics stats;
        double sum = 0;
        for (size_t i = 0; i < ticks_.size(); ++i) {
            const long long t = ms(i);
            if (i > 0)
                for (long long j = 1; j <= missed(i); ++j)
                    if (ms(i - 1) + j * period_ >= from && ms(i - 1) + j * period_ < to) ++stats.missing;
            if (t < from || t >= to) continue;
            if (ticks_[i].state != ReadingState::ok) {
                ++stats.missing;
                continue;
            }
            const int raw = ticks_[i].raw;
            if (stats.readings == 0 || raw < stats.min) stats.min = raw, stats.minTime = ticks_[i].time;
            if (stats.readings == 0 || raw > stats.max) stats.max = raw, stats.maxTime = ticks_[i].time;
            ++stats.readings;
            sum += raw;
        }
        if (stats.readings > 0) stats.mean = sum / static_cast<double>(stats.readings);
        return stats;
    }

private:
    size_t firstAtOrAfter(long long t) const {
        return static_cast<size_t>(
            std::lower_bound(ticks_.begin(), ticks_.end(), at(t),
                             [](const Reading& r, std::chrono::system_clock::time_point m) { return r.time < m; }) -
            ticks_.begin());
    }
    long long ms(size_t i) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(ticks_[i].time - at(0)).count();
    }
    // Ticks that would have come between tick i - 1 and tick i.
    long long missed(size_t i) const {
        const long long pause = ms(i) - ms(i - 1);
        return 2 * pause > 3 * period_ ? (pause + period_ / 2) / period_ - 1 : 0;
    }

    std::vector<Reading> ticks_;
    long long period_;
};
