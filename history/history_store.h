// Every reading of a run (or of a recording), kept for the history window:
// the newest 24 hours tick by tick, older ticks as minimum, maximum and mean
// per second and, older still, per minute. Level-of-detail blocks over the
// ticks let a plot ask for one minimum and maximum per pixel column of any
// span without touching every tick.
//
// Values are raw converter units; a caller converts them with levelOfRaw.
// A tick is "missing" when the board was not found or its read failed, and
// for every sampling period that passed without a tick while sampling was
// stopped (a pause longer than 1.5 periods between two ticks). Time before
// the first tick and after the newest is neither data nor missing: only the
// window knows whether sampling goes on.
//
// A store belongs to one thread at a time: a reader on a worker thread fills
// a store of its own, which the window takes over when it is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "reading.h"

// How long ticks are kept at each resolution, counted back from the newest tick.
struct HistoryRetention {
    std::chrono::milliseconds fullResolution = std::chrono::hours(24);
    // Older than this, per minute; between the two, per second.
    std::chrono::milliseconds perSecond = std::chrono::hours(24 * 7);
};

// One pixel column of a plot.
struct HistoryColumn {
    bool hasData = false;  // at least one good reading; min and max are valid
    // Some of the column's time has no reading (no board, a failed read, or
    // sampling stopped). A plot shades it and draws no line into or out of it.
    bool missing = false;
    int min = 0;
    int max = 0;
};

struct HistoryStatistics {
    std::int64_t readings = 0;  // good readings
    std::int64_t missing = 0;   // ticks without a reading, stopped periods included
    int min = 0, max = 0;       // valid when readings > 0; the first tick of each extreme gives its time
    std::chrono::system_clock::time_point minTime, maxTime;
    double mean = 0;
    // Part of the span lies in older data kept per second or minute. Minimum,
    // maximum, their times to the millisecond, the mean and the counts stay
    // exact there, but the span's edges there are whole seconds or minutes:
    // a second or minute counts when it begins inside the span. A stretch of
    // stopped sampling counts with the second or minute where sampling resumed.
    bool reduced = false;
};

// The reading nearest to a moment; for older data the second or minute that
// holds it.
struct HistoryPoint {
    std::chrono::system_clock::time_point time;  // the tick's time, or the start of the second or minute
    ReadingState state = ReadingState::noBoard;  // ok when the second or minute had any good reading
    int raw = 0;                                 // the tick's value, or the rounded mean of the second or minute
    // Zero for a single tick; else the length of the second or minute, with
    // its extremes.
    std::chrono::milliseconds span{0};
    int min = 0, max = 0;
    double mean = 0;            // of the good readings
    std::int64_t readings = 0;  // how many good readings it stands for
    std::int64_t missing = 0;   // how many ticks it lacks: no board, failed reads, sampling stopped
};

class HistoryStore {
public:
    explicit HistoryStore(std::chrono::milliseconds samplingPeriod = std::chrono::milliseconds(100),
                          HistoryRetention retention = {});
    ~HistoryStore();
    HistoryStore(HistoryStore&&) noexcept;
    // A copy, for instance to export from another thread while this store
    // goes on taking ticks. About a millisecond per 3 MB.
    HistoryStore(const HistoryStore& other);
    HistoryStore& operator=(HistoryStore&&) noexcept;

    // Adds the newest tick. Ticks come in time order: one earlier than the
    // last, or more than 278 years after the first, is refused (false) and
    // nothing changes. raw must be 0..65535 for a good reading (the board's
    // 16-bit value); it is not kept otherwise.
    bool append(const Reading& reading);

    bool empty() const;
    std::optional<std::chrono::system_clock::time_point> firstTime() const;
    std::optional<std::chrono::system_clock::time_point> lastTime() const;
    std::chrono::milliseconds samplingPeriod() const { return std::chrono::milliseconds(periodMs_); }

    // [t0, t1) in columns.size() equal columns.
    void columns(std::chrono::system_clock::time_point t0, std::chrono::system_clock::time_point t1,
                 std::vector<HistoryColumn>& columns) const;

    HistoryStatistics statistics(std::chrono::system_clock::time_point t0,
                                 std::chrono::system_clock::time_point t1) const;

    // Empty when nothing is stored.
    std::optional<HistoryPoint> nearest(std::chrono::system_clock::time_point time) const;

    // Visits every tick and every older second or minute within [t0, t1) in
    // time order, as nearest() describes them.
    template <typename Visit>
    void forEach(std::chrono::system_clock::time_point t0, std::chrono::system_clock::time_point t1, Visit visit) const;

    // How many ticks and older seconds or minutes forEach visits in [t0, t1).
    std::size_t pointCount(std::chrono::system_clock::time_point t0, std::chrono::system_clock::time_point t1) const;

    // Heap bytes held, for the benchmarks.
    std::size_t memoryBytes() const;
    // How many ticks are held at full resolution, and how many seconds and minutes.
    std::size_t tickCount() const { return tickEnd_ - tickBegin_; }
    std::size_t secondCount() const { return seconds_.items.size(); }
    std::size_t minuteCount() const { return minutes_.items.size(); }

private:
    struct Chunk;
    struct Range;  // an aggregate over ticks or buckets

    // One second or minute of older data.
    struct Bucket {
        std::int64_t startMs = 0;  // since the epoch
        std::int64_t sum = 0;      // of the good readings
        std::int64_t missing = 0;
        std::uint32_t readings = 0;
        std::uint16_t min = 0, max = 0;
        std::uint16_t minOffsetMs = 0, maxOffsetMs = 0;  // from startMs
        bool gapBefore = false;                          // sampling had stopped before its first tick
        bool sawReadError = false;
    };

    // The totals of BUCKET_BLOCK buckets in a row, so that a long span of
    // seconds or minutes is summed a block at a time.
    struct BucketBlock {
        std::int64_t sum = 0, missing = 0, readings = 0;
        std::uint16_t min = UINT16_MAX, max = 0;
    };
    struct BucketSeries {
        std::deque<Bucket> items;
        std::deque<BucketBlock> blocks;  // block k totals the items numbered from (firstBlock + k) * BUCKET_BLOCK
        std::size_t dropped = 0;         // items dropped from the front: the number of items.front()
        std::size_t firstBlock = 0;

        void add(std::int64_t width, const Bucket& part);
        void dropFront();
        // The first item that begins at or after `ms`, looking from item `from` on.
        std::size_t firstAtOrAfter(std::int64_t ms, std::size_t from = 0) const;
        Range range(std::size_t begin, std::size_t end) const;  // of items[begin, end)
        std::size_t firstWith(std::size_t begin, std::size_t end, int value, bool isMin) const;
    };

    std::int64_t tickTime(std::size_t index) const;
    ReadingState tickState(std::size_t index) const;
    int tickRaw(std::size_t index) const;
    bool tickGapBefore(std::size_t index) const;
    std::int64_t tickTimeBefore(std::size_t index) const;  // of the tick before, held or not
    std::int64_t tickMissing(std::size_t index) const;
    std::size_t firstTickAtOrAfter(std::int64_t ms, std::size_t from = 0) const;
    Range tickRange(std::size_t begin, std::size_t end) const;
    std::size_t firstTickWith(std::size_t begin, std::size_t end, int value, bool isMin, std::size_t largest) const;
    HistoryPoint tickPoint(std::size_t index) const;
    HistoryPoint bucketPoint(const Bucket& bucket, std::int64_t width) const;
    void reduceOldTicks();

    std::int64_t periodMs_;
    HistoryRetention retention_;
    std::int64_t baseMs_ = 0;  // the first tick's time; ticks keep their offset from it
    std::int64_t lastMs_ = 0;
    bool any_ = false;
    // Ticks are numbered from the first ever appended; [tickBegin_, tickEnd_) are held.
    std::size_t tickBegin_ = 0, tickEnd_ = 0;
    std::deque<std::unique_ptr<Chunk>> chunks_;  // chunk k holds ticks from (firstChunk_ + k) * CHUNK_TICKS
    std::size_t firstChunk_ = 0;
    BucketSeries seconds_, minutes_;
};

template <typename Visit>
void HistoryStore::forEach(std::chrono::system_clock::time_point t0, std::chrono::system_clock::time_point t1,
                           Visit visit) const {
    using namespace std::chrono;
    const std::int64_t from = duration_cast<milliseconds>(t0.time_since_epoch()).count();
    const std::int64_t to = duration_cast<milliseconds>(t1.time_since_epoch()).count();
    for (std::size_t i = minutes_.firstAtOrAfter(from); i < minutes_.items.size() && minutes_.items[i].startMs < to;
         ++i)
        visit(bucketPoint(minutes_.items[i], 60000));
    for (std::size_t i = seconds_.firstAtOrAfter(from); i < seconds_.items.size() && seconds_.items[i].startMs < to;
         ++i)
        visit(bucketPoint(seconds_.items[i], 1000));
    for (std::size_t i = firstTickAtOrAfter(from); i < tickEnd_ && tickTime(i) < to; ++i) visit(tickPoint(i));
}
