/*
 * Keeps readings in three tiers: packed single ticks, then buckets of a second, then buckets of a
 * minute. append packs a tick into the newest chunk, updates that chunk's block totals and lets
 * reduceOldTicks move aged data down the tiers. Queries find their index range by time, then merge
 * block totals from the oldest tier to the newest. Times never decrease from tick to tick, and the
 * binary searches rest on that. Tick indexes count from the first tick ever stored, so firstChunk_
 * must be subtracted to reach a chunk in memory.
 */
#include "history_store.h"

#include <algorithm>
#include <climits>

namespace {

using std::int64_t;
using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

// Ticks live in chunks of CHUNK_TICKS, each with its own level-of-detail
// blocks of FINE_TICKS and COARSE_TICKS ticks and one for the whole chunk:
// a query takes the largest whole blocks that fit and single ticks only at
// its two ends.
constexpr size_t CHUNK_TICKS = 4096;
constexpr size_t COARSE_TICKS = 256;
// Each block size must divide the next larger one, since the queries step from level to level at
// aligned slots.
constexpr size_t FINE_TICKS = 16;
constexpr size_t BUCKET_BLOCK = 256;

// One tick in 64 bits: milliseconds since the store's first tick (44 bits,
// five centuries), the state, whether sampling had stopped before it, and the raw value.
constexpr int OFFSET_BITS = 44;
constexpr uint64_t OFFSET_MASK = (uint64_t{1} << OFFSET_BITS) - 1;
// Any two ticks lie closer than this, so that the time between them fits
// the system clock's duration (nanoseconds: 292 years).
constexpr uint64_t LONGEST_SPAN_MS = uint64_t{1} << 43;
// Layout from the low end: offset in bits 0 to 43, state in 44 and 45, the gap flag in 46, the raw
// value in 48 to 63.
constexpr int STATE_SHIFT = 44;
constexpr int GAP_SHIFT = 46;
constexpr int RAW_SHIFT = 48;

constexpr int64_t SECOND_MS = 1000;
constexpr int64_t MINUTE_MS = 60000;

// Far enough from the ends of int64 for sums of two of them.
constexpr int64_t FAR_MS = int64_t{1} << 60;

// Rounds towards minus infinity where plain division rounds towards zero, so times before the
// epoch fall into the right bucket: -7 by 2 gives -4, not -3. The divisor must be positive.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

// Rounds down to whole milliseconds. The clamp keeps extreme query times within reach of the sums
// and differences formed later.
int64_t millisecondsOf(std::chrono::system_clock::time_point time) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return std::clamp<int64_t>(ms, -FAR_MS, FAR_MS);
}

std::chrono::system_clock::time_point timeOf(int64_t ms) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(ms)));
}

// A pause longer than one and a half periods means ticks are missing: as
// many as would have come, counted to the nearest whole period.
bool isGap(int64_t pause, int64_t period) {
    // Doubled on both sides to stay in whole numbers: at a period of 100 ms a pause of 150 is no
    // gap, 151 is one.
    return 2 * pause > 3 * period;
}
int64_t ticksMissedIn(int64_t pause, int64_t period) {
    // The tick that ended the pause did arrive, hence the minus one: a pause of 260 ms at a period
    // of 100 rounds to 3 periods, so 2 ticks were missed.
    return isGap(pause, period) ? (pause + period / 2) / period - 1 : 0;
}

// Of the ticks missed after `previous` (at previous + j * period, j = 1..missed),
// how many fall into [from, to).
int64_t missedWithin(int64_t previous, int64_t missed, int64_t period, int64_t from, int64_t to) {
    // With previous 1000, period 100 and 3 missed, the ticks were due at 1100, 1200 and 1300. For
    // the span 1150 to 1300, first is 2 and last is 2, so one counts; the one due at 1300 lies on
    // the open end.
    const int64_t first = std::max<int64_t>(1, ceilDiv(from - previous, period));
    const int64_t last = std::min<int64_t>(missed, ceilDiv(to - previous, period) - 1);
    return std::max<int64_t>(0, last - first + 1);
}

// Totals of a run of ticks. The starting min and max are the reverse of the possible range, so the
// first reading replaces both; they mean nothing while readings is 0.
struct Block {
    uint16_t min = UINT16_MAX, max = 0;
    uint32_t readings = 0;
    uint32_t sum = 0;  // at most CHUNK_TICKS * 65535
    uint64_t missing = 0;

    void add(int raw, bool ok, uint64_t missed) {
        missing += missed;
        // A tick without a reading adds to missing only. Its stored raw value of 0 must not reach
        // min or sum.
        if (!ok) return;
        ++readings;
        sum += static_cast<uint32_t>(raw);
        min = std::min<uint16_t>(min, static_cast<uint16_t>(raw));
        max = std::max<uint16_t>(max, static_cast<uint16_t>(raw));
    }
};

}  // namespace

// Holds the packed ticks together with their totals at three levels. The totals are only ever
// added to, which works because ticks are appended in order and leave with the whole chunk.
struct HistoryStore::Chunk {
    uint64_t ticks[CHUNK_TICKS];
    Block fine[CHUNK_TICKS / FINE_TICKS];
    Block coarse[CHUNK_TICKS / COARSE_TICKS];
    Block whole;
    // Kept here because the chunk with that tick may already be dropped, while the pause before
    // this chunk's first tick must still be computable.
    int64_t previousMs = 0;  // the tick before the chunk's first
};

// Running result of a query over many parts. With readings at 0, min and max keep their reversed
// limits, so merging an empty range into another changes nothing.
struct HistoryStore::Range {
    int64_t readings = 0, sum = 0, missing = 0;
    int min = INT_MAX, max = INT_MIN;

    // A block of ticks, a block of buckets or one bucket: each counts alike.
    template <typename Part>
    void add(const Part& part) {
        missing += static_cast<int64_t>(part.missing);
        if (part.readings == 0) return;
        readings += part.readings;
        sum += part.sum;
        min = std::min<int>(min, part.min);
        max = std::max<int>(max, part.max);
    }
};

// A period of at least 1 ms is enforced because the gap arithmetic divides by it.
HistoryStore::HistoryStore(std::chrono::milliseconds samplingPeriod, HistoryRetention retention)
    : periodMs_(std::max<int64_t>(1, samplingPeriod.count())), retention_(retention) {}
// Defined here, where Chunk is a complete type, as deleting it through unique_ptr requires.
HistoryStore::~HistoryStore() = default;
HistoryStore::HistoryStore(HistoryStore&&) noexcept = default;
HistoryStore& HistoryStore::operator=(HistoryStore&&) noexcept = default;

// Written out because the chunks are held by unique_ptr and need a deep copy. A member added to
// the class must be added to this list too, or copies lose it.
HistoryStore::HistoryStore(const HistoryStore& other)
    : periodMs_(other.periodMs_),
      retention_(other.retention_),
      baseMs_(other.baseMs_),
      lastMs_(other.lastMs_),
      any_(other.any_),
      tickBegin_(other.tickBegin_),
      tickEnd_(other.tickEnd_),
      firstChunk_(other.firstChunk_),
      seconds_(other.seconds_),
      minutes_(other.minutes_) {
    for (const auto& chunk : other.chunks_) chunks_.push_back(std::make_unique<Chunk>(*chunk));
}

bool HistoryStore::empty() const {
    return !any_;
}

// Takes an index counted from the first tick ever stored. It must lie in tickBegin_ to tickEnd_ -
// 1, as nothing here checks it.
int64_t HistoryStore::tickTime(size_t index) const {
    const size_t chunk = index / CHUNK_TICKS - firstChunk_;
    return baseMs_ + static_cast<int64_t>(chunks_[chunk]->ticks[index % CHUNK_TICKS] & OFFSET_MASK);
}

ReadingState HistoryStore::tickState(size_t index) const {
    const uint64_t tick = chunks_[index / CHUNK_TICKS - firstChunk_]->ticks[index % CHUNK_TICKS];
    // The mask of 3 cuts off the gap flag and the raw value above the two state bits.
    return static_cast<ReadingState>((tick >> STATE_SHIFT) & 3);
}

int HistoryStore::tickRaw(size_t index) const {
    // The raw value fills the top 16 bits, so the shift alone isolates it. It is 0 for a tick
    // without a reading, so check tickState before using it as a measurement.
    return static_cast<int>(chunks_[index / CHUNK_TICKS - firstChunk_]->ticks[index % CHUNK_TICKS] >> RAW_SHIFT);
}

bool HistoryStore::tickGapBefore(size_t index) const {
    return (chunks_[index / CHUNK_TICKS - firstChunk_]->ticks[index % CHUNK_TICKS] >> GAP_SHIFT) & 1;
}

int64_t HistoryStore::tickTimeBefore(size_t index) const {
    // Within a chunk the neighbour is read directly; at slot 0 the time saved in the chunk is
    // used. For the first tick ever that time has no meaning, but its gap flag is never set, so
    // callers test the flag first.
    return index % CHUNK_TICKS ? tickTime(index - 1) : chunks_[index / CHUNK_TICKS - firstChunk_]->previousMs;
}

// Recomputes the number append gave to the blocks: one for the tick itself if it has no reading,
// plus the ticks missed in the pause before it. Both must count alike, or results would depend on
// where a query's ends fall within the blocks.
int64_t HistoryStore::tickMissing(size_t index) const {
    int64_t missed = tickState(index) == ReadingState::ok ? 0 : 1;
    if (tickGapBefore(index)) missed += ticksMissedIn(tickTime(index) - tickTimeBefore(index), periodMs_);
    return missed;
}

// Returns false and stores nothing for a good reading whose raw value does not fit 16 bits, for a
// time earlier than the last tick, and for one too far from the first. Equal times are accepted.
bool HistoryStore::append(const Reading& reading) {
    const int64_t ms = millisecondsOf(reading.time);
    const bool ok = reading.state == ReadingState::ok;
    if (ok && (reading.raw < 0 || reading.raw > UINT16_MAX)) return false;
    if (any_ && ms < lastMs_) return false;
    if (!any_) baseMs_ = ms;
    // The difference cannot be negative here, because earlier times were turned away above. The
    // limit is half of what the offset field holds, so the offset never spills into the state
    // bits.
    if (static_cast<uint64_t>(ms - baseMs_) > LONGEST_SPAN_MS) return false;

    const size_t slot = tickEnd_ % CHUNK_TICKS;
    // A chunk is made only when a tick is about to enter it, so the newest chunk is never empty.
    if (slot == 0) {
        chunks_.push_back(std::make_unique<Chunk>());
        chunks_.back()->previousMs = lastMs_;
    }
    Chunk& chunk = *chunks_.back();
    const bool gap = any_ && isGap(ms - lastMs_, periodMs_);
    // Missed ticks are charged to the tick that ends the pause, because only then is the length of
    // the pause known.
    const uint64_t missed = (ok ? 0 : 1) + (any_ ? static_cast<uint64_t>(ticksMissedIn(ms - lastMs_, periodMs_)) : 0);
    const int raw = ok ? reading.raw : 0;
    chunk.ticks[slot] = static_cast<uint64_t>(ms - baseMs_) | static_cast<uint64_t>(reading.state) << STATE_SHIFT |
                        static_cast<uint64_t>(gap) << GAP_SHIFT | static_cast<uint64_t>(raw) << RAW_SHIFT;
    chunk.fine[slot / FINE_TICKS].add(raw, ok, missed);
    chunk.coarse[slot / COARSE_TICKS].add(raw, ok, missed);
    chunk.whole.add(raw, ok, missed);
    lastMs_ = ms;
    any_ = true;
    ++tickEnd_;
    // Must come after lastMs_ and tickEnd_ are updated: the ages are measured from the newest
    // tick, not from the clock.
    reduceOldTicks();
    return true;
}

// Merges a tick or a finer bucket into the last bucket, or opens a new one. Parts must come in
// time order, since only the last bucket is compared. Missing stretches get no empty buckets.
void HistoryStore::BucketSeries::add(int64_t width, const Bucket& part) {
    const int64_t start = floorDiv(part.startMs, width) * width;
    // Below the width, so at most 59999 for a minute, which fits 16 bits. A second starting at
    // 61000 with its minimum 500 ms in goes to the minute at 60000 with offset 1000, and the
    // minimum's offset becomes 1500.
    const auto offset = static_cast<uint16_t>(part.startMs - start);
    if (items.empty() || items.back().startMs != start) {
        // The copy takes over gapBefore, which thus tells of a pause before the bucket's first
        // part only. The counts are zeroed because the merging below adds the same part again.
        Bucket fresh = part;
        fresh.startMs = start;
        fresh.minOffsetMs = static_cast<uint16_t>(offset + part.minOffsetMs);
        fresh.maxOffsetMs = static_cast<uint16_t>(offset + part.maxOffsetMs);
        fresh.readings = 0;
        fresh.sum = 0;
        fresh.missing = 0;
        // Blocks are aligned to the count of buckets ever made, not to positions in items, so they
        // stay valid as the front is dropped.
        if ((dropped + items.size()) % BUCKET_BLOCK == 0) blocks.emplace_back();
        items.push_back(fresh);
    }
    Bucket& into = items.back();
    into.missing += part.missing;
    into.sawReadError = into.sawReadError || part.sawReadError;
    BucketBlock& block = blocks.back();
    block.missing += part.missing;
    if (part.readings == 0) return;
    // Strictly smaller or larger only: each extreme keeps the time it first occurred.
    if (into.readings == 0 || part.min < into.min) {
        into.min = part.min;
        into.minOffsetMs = static_cast<uint16_t>(offset + part.minOffsetMs);
    }
    if (into.readings == 0 || part.max > into.max) {
        into.max = part.max;
        into.maxOffsetMs = static_cast<uint16_t>(offset + part.maxOffsetMs);
    }
    into.readings += part.readings;
    into.sum += part.sum;
    block.readings += part.readings;
    block.sum += part.sum;
    block.min = std::min(block.min, part.min);
    block.max = std::max(block.max, part.max);
}

// A block goes only once all its 256 buckets are gone. Until then its totals still include dropped
// buckets, which does no harm: range and firstWith use a block only when all of it lies in their
// span.
void HistoryStore::BucketSeries::dropFront() {
    items.pop_front();
    if (++dropped % BUCKET_BLOCK == 0) {
        blocks.pop_front();
        ++firstBlock;
    }
}

// Returns items.size() when all buckets are earlier. A caller passing `from` must know that no
// bucket before it qualifies; columns does so by walking forward.
size_t HistoryStore::BucketSeries::firstAtOrAfter(int64_t ms, size_t from) const {
    // Neighbouring columns mostly hold a few buckets: look at those first.
    for (size_t probe = 0; probe < 8; ++probe, ++from)
        if (from >= items.size() || items[from].startMs >= ms) return from;
    // The eight probes each found a bucket, so `from` is at most items.size() and the iterator is
    // valid.
    return static_cast<size_t>(std::lower_bound(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(), ms,
                                                [](const Bucket& b, int64_t t) { return b.startMs < t; }) -
                               items.begin());
}

HistoryStore::Range HistoryStore::BucketSeries::range(size_t begin, size_t end) const {
    Range range;
    for (size_t i = begin; i < end;) {
        // The bucket's number since the series began. With 10 dropped, index 0 is number 10: 246
        // buckets are added singly until number 256 starts a block.
        const size_t number = dropped + i;
        if (number % BUCKET_BLOCK == 0 && i + BUCKET_BLOCK <= end) {
            range.add(blocks[number / BUCKET_BLOCK - firstBlock]);
            i += BUCKET_BLOCK;
        } else {
            range.add(items[i++]);
        }
    }
    return range;
}

// The value must be the smallest or largest of the span, as given by range. Any other value could
// sit inside a block and be stepped over, because only the block's extreme is compared. Returns
// `end` if nothing matches.
size_t HistoryStore::BucketSeries::firstWith(size_t begin, size_t end, int value, bool isMin) const {
    for (size_t i = begin; i < end;) {
        const size_t number = dropped + i;
        if (number % BUCKET_BLOCK == 0 && i + BUCKET_BLOCK <= end) {
            const BucketBlock& block = blocks[number / BUCKET_BLOCK - firstBlock];
            if (block.readings == 0 || (isMin ? block.min : block.max) != value) {
                i += BUCKET_BLOCK;
                continue;
            }
        }
        const Bucket& bucket = items[i];
        if (bucket.readings > 0 && (isMin ? bucket.min : bucket.max) == value) return i;
        ++i;
    }
    return end;
}

// Whole chunks whose every tick is older than the full-resolution time go
// into seconds; seconds older than the per-second time go into minutes.
void HistoryStore::reduceOldTicks() {
    const int64_t fullFrom = lastMs_ - retention_.fullResolution.count();
    // Times never decrease, so the chunk's last tick decides for all of it. The newest chunk
    // always stays, which keeps tickBegin_ pointing at a real tick.
    while (chunks_.size() > 1 && tickTime(tickBegin_ + CHUNK_TICKS - 1) < fullFrom) {
        // All ticks must be read before the chunk is popped. A second cut by the chunk's end stays
        // open as the last bucket, and the next chunk's ticks merge into it.
        for (size_t i = tickBegin_; i < tickBegin_ + CHUNK_TICKS; ++i) {
            Bucket tick;
            tick.startMs = tickTime(i);
            tick.missing = tickMissing(i);
            tick.gapBefore = tickGapBefore(i);
            tick.sawReadError = tickState(i) == ReadingState::readError;
            if (tickState(i) == ReadingState::ok) {
                tick.readings = 1;
                tick.min = tick.max = static_cast<uint16_t>(tickRaw(i));
                tick.sum = tickRaw(i);
            }
            seconds_.add(SECOND_MS, tick);
        }
        chunks_.pop_front();
        ++firstChunk_;
        tickBegin_ += CHUNK_TICKS;
    }
    const int64_t secondsFrom = lastMs_ - retention_.perSecond.count();
    // Runs after the chunks, so that seconds already too old when they are made move on to minutes
    // in the same call. A second goes only when its end has passed the limit.
    while (!seconds_.items.empty() && seconds_.items.front().startMs + SECOND_MS <= secondsFrom) {
        minutes_.add(MINUTE_MS, seconds_.items.front());
        seconds_.dropFront();
    }
}

std::optional<std::chrono::system_clock::time_point> HistoryStore::firstTime() const {
    if (!any_) return std::nullopt;
    // The oldest tier with data decides. For a bucket this is its rounded-down start, which can
    // lie before the first tick in it.
    if (!minutes_.items.empty()) return timeOf(minutes_.items.front().startMs);
    if (!seconds_.items.empty()) return timeOf(seconds_.items.front().startMs);
    return timeOf(tickTime(tickBegin_));
}

std::optional<std::chrono::system_clock::time_point> HistoryStore::lastTime() const {
    if (!any_) return std::nullopt;
    return timeOf(lastMs_);
}

size_t HistoryStore::firstTickAtOrAfter(int64_t ms, size_t from) const {
    // Ticks before tickBegin_ are gone, so the search never starts below it. Returns tickEnd_ when
    // every tick is earlier, and the first of several ticks with the same time.
    size_t low = std::max(from, tickBegin_), high = tickEnd_;
    // Neighbouring columns mostly hold a few ticks: look at those first.
    for (size_t probe = 0; probe < 8; ++probe, ++low)
        if (low >= high || tickTime(low) >= ms) return low;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (tickTime(middle) < ms)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Merges the ticks in [begin, end) with the largest aligned blocks that fit. For 10 to 5000: 6
// single ticks, 15 fine and 15 coarse blocks up to 4096, then 3 coarse, 8 fine and 8 single ticks.
HistoryStore::Range HistoryStore::tickRange(size_t begin, size_t end) const {
    Range range;
    size_t i = begin;
    while (i < end) {
        const Chunk& chunk = *chunks_[i / CHUNK_TICKS - firstChunk_];
        const size_t slot = i % CHUNK_TICKS;
        if (slot == 0 && i + CHUNK_TICKS <= end) {
            range.add(chunk.whole);
            i += CHUNK_TICKS;
        } else if (slot % COARSE_TICKS == 0 && i + COARSE_TICKS <= end) {
            range.add(chunk.coarse[slot / COARSE_TICKS]);
            i += COARSE_TICKS;
        } else if (slot % FINE_TICKS == 0 && i + FINE_TICKS <= end) {
            range.add(chunk.fine[slot / FINE_TICKS]);
            i += FINE_TICKS;
        } else {
            const bool ok = tickState(i) == ReadingState::ok;
            range.missing += tickMissing(i);
            if (ok) {
                const int raw = tickRaw(i);
                ++range.readings;
                range.sum += raw;
                range.min = std::min(range.min, raw);
                range.max = std::max(range.max, raw);
            }
            ++i;
        }
    }
    return range;
}

// The first good tick in [begin, end) whose value is `value`: blocks that
// cannot hold it are stepped over whole, the first that can is searched at
// the next finer level.
size_t HistoryStore::firstTickWith(size_t begin, size_t end, int value, bool isMin, size_t largest) const {
    size_t i = begin;
    while (i < end) {
        const Chunk& chunk = *chunks_[i / CHUNK_TICKS - firstChunk_];
        const size_t slot = i % CHUNK_TICKS;
        size_t size = 1;
        const Block* block = nullptr;
        if (largest >= CHUNK_TICKS && slot == 0 && i + CHUNK_TICKS <= end)
            size = CHUNK_TICKS, block = &chunk.whole;
        else if (largest >= COARSE_TICKS && slot % COARSE_TICKS == 0 && i + COARSE_TICKS <= end)
            size = COARSE_TICKS, block = &chunk.coarse[slot / COARSE_TICKS];
        else if (largest >= FINE_TICKS && slot % FINE_TICKS == 0 && i + FINE_TICKS <= end)
            size = FINE_TICKS, block = &chunk.fine[slot / FINE_TICKS];
        if (block) {
            if (block->readings > 0 && (isMin ? block->min : block->max) == value)
                return firstTickWith(i, i + size, value, isMin, size - 1);
            i += size;
            continue;
        }
        if (tickState(i) == ReadingState::ok && tickRaw(i) == value) return i;
        ++i;
    }
    return end;
}

HistoryPoint HistoryStore::tickPoint(size_t index) const {
    HistoryPoint point;
    point.time = timeOf(tickTime(index));
    point.state = tickState(index);
    point.raw = point.min = point.max = tickRaw(index);
    point.mean = point.raw;
    point.readings = point.state == ReadingState::ok ? 1 : 0;
    // Counts only the tick itself; ticks missed in a pause before it are not part of the point.
    point.missing = 1 - point.readings;
    return point;
}

HistoryPoint HistoryStore::bucketPoint(const Bucket& bucket, int64_t width) const {
    HistoryPoint point;
    point.time = timeOf(bucket.startMs);
    point.span = std::chrono::milliseconds(width);
    point.missing = bucket.missing;
    if (bucket.readings > 0) {
        point.state = ReadingState::ok;
        // Half the count is added to round to the nearest whole number: a sum of 7 over 2 readings
        // gives 4, while mean keeps 3.5.
        point.raw = static_cast<int>((bucket.sum + bucket.readings / 2) / bucket.readings);
        point.min = bucket.min;
        point.max = bucket.max;
        point.mean = static_cast<double>(bucket.sum) / bucket.readings;
        point.readings = bucket.readings;
    } else {
        // One read error among the bucket's ticks is enough to report readError when there was no
        // good reading.
        point.state = bucket.sawReadError ? ReadingState::readError : ReadingState::noBoard;
    }
    return point;
}

// The caller sets the number of columns by the size of `out`. They are cleared before the early
// return, so an empty store or span gives columns without data.
void HistoryStore::columns(std::chrono::system_clock::time_point t0, std::chrono::system_clock::time_point t1,
                           std::vector<HistoryColumn>& out) const {
    const size_t n = out.size();
    std::fill(out.begin(), out.end(), HistoryColumn{});
    const int64_t from = millisecondsOf(t0), to = millisecondsOf(t1);
    if (n == 0 || to <= from || !any_) return;
    // Column k starts at from + (to - from) * k / n, rounded down. Stepped
    // through as whole milliseconds per column and a remainder carried over,
    // it stays exact without a product that could overflow.
    const auto span = static_cast<uint64_t>(to - from);
    // A span of 1000 ms over 3 columns gives 333 with remainder 1, and ends at 333, 666 and 1000.
    // With more columns than milliseconds some columns are empty, their start equal to their end.
    const auto wholePerColumn = static_cast<int64_t>(span / n);
    const uint64_t restPerColumn = span % n;
    uint64_t restCarried = 0;
    int64_t end = from;
    // Where each column starts in each kind of data.
    size_t minute = minutes_.firstAtOrAfter(from);
    // These three indexes only move forward, each column starting its search where the last one
    // ended, which keeps the whole walk cheap.
    size_t second = seconds_.firstAtOrAfter(from);
    size_t tick = firstTickAtOrAfter(from);
    for (size_t k = 0; k < n; ++k) {
        const int64_t start = end;
        end = start + wholePerColumn;
        restCarried += restPerColumn;
        if (restCarried >= n) {
            restCarried -= n;
            ++end;
        }
        Range range;
        // A tick without a reading stands for its whole period.
        if (tick > tickBegin_ && tickState(tick - 1) != ReadingState::ok && tickTime(tick - 1) + periodMs_ > start)
            range.missing = 1;
        for (BucketSeries const* series : {&minutes_, &seconds_}) {
            size_t& index = series == &minutes_ ? minute : second;
            const size_t next = series->firstAtOrAfter(end, index);
            if (next > index) {
                // The sum is not carried over, because a column needs only its extremes and
                // whether it has readings.
                const Range buckets = series->range(index, next);
                range.readings += buckets.readings;
                range.missing += buckets.missing;
                range.min = std::min(range.min, buckets.min);
                range.max = std::max(range.max, buckets.max);
            }
            index = next;
        }
        const size_t tickEnd = firstTickAtOrAfter(end, tick);
        if (tickEnd > tick) {
            const Range ticks = tickRange(tick, tickEnd);
            range.readings += ticks.readings;
            range.missing += ticks.missing;
            range.min = std::min(range.min, ticks.min);
            range.max = std::max(range.max, ticks.max);
            // A stop that ended right at the column's start lies wholly before it.
            if (tickTime(tick) == start && tickGapBefore(tick))
                range.missing -= tickMissing(tick) - (tickState(tick) == ReadingState::ok ? 0 : 1);
        }
        tick = tickEnd;
        // A stop that began in or before this column and ended after it: the
        // ticks it missed start one period after the last tick before it.
        bool stoppedAcross = false;
        // The indexes now stand at the first data after the column, and the oldest tier with data
        // left holds the next item. A bucket has just a flag for the pause; for a tick the start
        // of the missed periods can be computed.
        if (minute < minutes_.items.size())
            stoppedAcross = minutes_.items[minute].gapBefore;
        else if (second < seconds_.items.size())
            stoppedAcross = seconds_.items[second].gapBefore;
        else if (tick < tickEnd_ && tickGapBefore(tick))
            stoppedAcross = tickTimeBefore(tick) + periodMs_ < end;
        HistoryColumn& column = out[k];
        column.hasData = range.readings > 0;
        column.missing = range.missing > 0 || stoppedAcross;
        if (column.hasData) {
            column.min = range.min;
            column.max = range.max;
        }
    }
}

// Covers [t0, t1). Buckets count whole if their start lies in the span, and `reduced` tells that
// some were used. An empty span or store returns the defaults.
HistoryStatistics HistoryStore::statistics(std::chrono::system_clock::time_point t0,
                                           std::chrono::system_clock::time_point t1) const {
    HistoryStatistics stats;
    const int64_t from = millisecondsOf(t0), to = millisecondsOf(t1);
    if (to <= from || !any_) return stats;
    int64_t sum = 0;
    auto takeBuckets = [&](const BucketSeries& series) {
        const size_t begin = series.firstAtOrAfter(from), end = series.firstAtOrAfter(to);
        if (begin == end) return;
        stats.reduced = true;
        const Range range = series.range(begin, end);
        stats.missing += range.missing;
        if (range.readings == 0) return;
        // Minutes, seconds and ticks are taken in that order, and only a strictly smaller or
        // larger value replaces the last, so an extreme found in several tiers keeps its oldest
        // time.
        if (stats.readings == 0 || range.min < stats.min) {
            const Bucket& b = series.items[series.firstWith(begin, end, range.min, true)];
            stats.min = b.min;
            stats.minTime = timeOf(b.startMs + b.minOffsetMs);
        }
        if (stats.readings == 0 || range.max > stats.max) {
            const Bucket& b = series.items[series.firstWith(begin, end, range.max, false)];
            stats.max = b.max;
            stats.maxTime = timeOf(b.startMs + b.maxOffsetMs);
        }
        stats.readings += range.readings;
        sum += range.sum;
    };
    takeBuckets(minutes_);
    takeBuckets(seconds_);

    const size_t begin = firstTickAtOrAfter(from), end = firstTickAtOrAfter(to);
    const Range ticks = tickRange(begin, end);
    stats.missing += ticks.missing;
    // A stop that began before the span counts only with the periods inside
    // it; one that ends after the span, likewise.
    auto missedBefore = [&](size_t index, int64_t lo, int64_t hi) -> int64_t {
        if (index >= tickEnd_ || !tickGapBefore(index)) return 0;
        const int64_t previous = tickTimeBefore(index);
        return missedWithin(previous, ticksMissedIn(tickTime(index) - previous, periodMs_), periodMs_, lo, hi);
    };
    // The first tick carries its whole pause. With ticks at 1000 and 2000, a period of 100 and a
    // span from 1500, it counts 9 missed; the 4 due before 1500 are taken off again.
    if (begin < end) stats.missing -= missedBefore(begin, -FAR_MS, from);
    // The pause that ends beyond the span belongs to a tick outside it, so its share is added
    // here. This also covers a span with no tick at all: 1200 to 1500 inside that pause gives 3.
    stats.missing += missedBefore(end, from, to);
    if (ticks.readings > 0) {
        if (stats.readings == 0 || ticks.min < stats.min) {
            stats.min = ticks.min;
            stats.minTime = timeOf(tickTime(firstTickWith(begin, end, ticks.min, true, CHUNK_TICKS)));
        }
        if (stats.readings == 0 || ticks.max > stats.max) {
            stats.max = ticks.max;
            stats.maxTime = timeOf(tickTime(firstTickWith(begin, end, ticks.max, false, CHUNK_TICKS)));
        }
        stats.readings += ticks.readings;
        sum += ticks.sum;
    }
    // Divided once at the end from whole-number sums, so every reading weighs the same in
    // whichever tier it is. Without readings the mean stays at its default.
    if (stats.readings > 0) stats.mean = static_cast<double>(sum) / static_cast<double>(stats.readings);
    return stats;
}

std::optional<HistoryPoint> HistoryStore::nearest(std::chrono::system_clock::time_point time) const {
    if (!any_) return std::nullopt;
    const int64_t ms = millisecondsOf(time);
    std::optional<HistoryPoint> best;
    int64_t bestDistance = INT64_MAX;
    // Distance is 0 anywhere inside a bucket, whose last millisecond is start + width - 1, and a
    // tick counts as one millisecond wide. On a tie the item considered first wins, so of two
    // equally near ticks the earlier. The point is built only when it is nearer.
    auto consider = [&](int64_t start, int64_t width, auto point) {
        const int64_t distance =
            ms < start ? start - ms : std::max<int64_t>(0, ms - (start + std::max<int64_t>(width, 1) - 1));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = point();
        }
    };
    auto considerBuckets = [&](const BucketSeries& series, int64_t width) {
        const std::deque<Bucket>& buckets = series.items;
        const size_t after = series.firstAtOrAfter(ms);
        // With `after` at 0, after - 1 wraps to the largest size_t, which the bounds test below
        // rejects. The tick loop relies on the same.
        for (size_t i : {after - 1, after})
            if (i < buckets.size()) consider(buckets[i].startMs, width, [&] { return bucketPoint(buckets[i], width); });
    };
    considerBuckets(minutes_, MINUTE_MS);
    considerBuckets(seconds_, SECOND_MS);
    const size_t after = firstTickAtOrAfter(ms);
    for (size_t i : {after - 1, after})
        if (i >= tickBegin_ && i < tickEnd_) consider(tickTime(i), 0, [&] { return tickPoint(i); });
    return best;
}

// Counts the stored items that start in [t0, t1), a bucket counting as one however many readings
// it holds.
size_t HistoryStore::pointCount(std::chrono::system_clock::time_point t0,
                                std::chrono::system_clock::time_point t1) const {
    const int64_t from = millisecondsOf(t0), to = millisecondsOf(t1);
    if (to <= from) return 0;
    // Each later position is at least the earlier one, and the terms are added before they are
    // subtracted, so the unsigned sum never drops below zero.
    return minutes_.firstAtOrAfter(to) - minutes_.firstAtOrAfter(from) + seconds_.firstAtOrAfter(to) -
           seconds_.firstAtOrAfter(from) + firstTickAtOrAfter(to) - firstTickAtOrAfter(from);
}

// Counts elements in use; the spare room and bookkeeping of the containers are not included, so
// the real use is somewhat higher.
size_t HistoryStore::memoryBytes() const {
    return sizeof(*this) + chunks_.size() * (sizeof(Chunk) + sizeof(std::unique_ptr<Chunk>)) +
           (seconds_.items.size() + minutes_.items.size()) * sizeof(Bucket) +
           (seconds_.blocks.size() + minutes_.blocks.size()) * sizeof(BucketBlock);
}
