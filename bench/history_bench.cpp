// The history's data: the cost of one reading, the memory of a day and of 30
// days, a plot's column query and the statistics over them, and how fast a
// recording is read. Goals: at most 20 MB for a day of ticks, under 100 MB
// for 30 days, a query of 30 days into 1920 columns well inside a 16 ms
// redraw, at least a million rows a second.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "history_store.h"
#include "history_unit.h"
#include "recording_reader.h"
#include "recording_row.h"
#include "value_text.h"
#include "xlsx_export.h"

namespace {

using std::chrono::milliseconds;

constexpr long long DAY_TICKS = 864000;  // 24 h at 10 ticks a second
const auto START = std::chrono::system_clock::from_time_t(1797413400);

std::chrono::system_clock::time_point tickTime(long long i) {
    return START + milliseconds(i * 100);
}

// A slow wave with noise, an unplugged minute every few hours and a
// stop of ten minutes a day.
Reading tickOf(long long i) {
    if (i % 100000 < 600) return {tickTime(i), ReadingState::noBoard, 0};
    const int raw = static_cast<int>(512 + 400 * ((i / 3000) % 2 ? 1 : -1) + (i * 7919) % 97);
    return {tickTime(i), ReadingState::ok, raw};
}

// `ticks` ticks; with `stops`, sampling stopped for the first ten minutes of every day.
void fill(HistoryStore& store, long long ticks, bool stops = true) {
    for (long long i = 0; i < ticks; ++i)
        if (!stops || i % DAY_TICKS >= 6000) store.append(tickOf(i));
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Memory of a store filled with `ticks` ticks, counted by the store and by the heap.
void memoryOf(benchmark::State& state, long long ticks, bool stops) {
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto store = std::make_unique<HistoryStore>();
        fill(*store, ticks, stops);
        state.counters["heap_MB"] = static_cast<double>(heapInUse() - before) / 1e6;
        state.counters["store_MB"] = static_cast<double>(store->memoryBytes()) / 1e6;
        state.counters["ticks"] = static_cast<double>(store->tickCount());
        state.counters["seconds"] = static_cast<double>(store->secondCount());
        state.counters["minutes"] = static_cast<double>(store->minuteCount());
    }
}

// Every one of a day's 864,000 ticks at full resolution.
void BM_MemoryOfADay(benchmark::State& state) {
    memoryOf(state, DAY_TICKS, false);
}
BENCHMARK(BM_MemoryOfADay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryOf30Days(benchmark::State& state) {
    memoryOf(state, 30 * DAY_TICKS, true);
}
BENCHMARK(BM_MemoryOf30Days)->Unit(benchmark::kMillisecond)->Iterations(1);

// One reading into a store that already holds a day, so that old ticks are
// being reduced as new ones come.
void BM_AppendOneReading(benchmark::State& state) {
    HistoryStore store;
    fill(store, DAY_TICKS);
    long long i = DAY_TICKS;
    for (auto _ : state) benchmark::DoNotOptimize(store.append(tickOf(i++)));
}
BENCHMARK(BM_AppendOneReading);

const HistoryStore& thirtyDays() {
    static const HistoryStore store = [] {
        HistoryStore filled;
        fill(filled, 30 * DAY_TICKS);
        return filled;
    }();
    return store;
}

// The columns of a 1920-pixel plot: 30 days, the last day, the last hour, 10 s.
void BM_Columns(benchmark::State& state) {
    const HistoryStore& store = thirtyDays();
    const auto end = *store.lastTime();
    const auto span = milliseconds(state.range(0));
    std::vector<HistoryColumn> columns(1920);
    for (auto _ : state) {
        store.columns(end - span, end, columns);
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(BM_Columns)
    ->Arg(30LL * 86400 * 1000)
    ->Arg(86400LL * 1000)
    ->Arg(3600LL * 1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

void BM_Statistics(benchmark::State& state) {
    const HistoryStore& store = thirtyDays();
    const auto end = *store.lastTime();
    const auto span = milliseconds(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(store.statistics(end - span, end));
}
BENCHMARK(BM_Statistics)->Arg(30LL * 86400 * 1000)->Arg(86400LL * 1000)->Unit(benchmark::kMicrosecond);

// The statistics in a quantity: straight over the readings, from the store's
// own; bent among them (a point at half scale), value by value.
void BM_StatisticsInAQuantity(benchmark::State& state) {
    const HistoryStore& store = thirtyDays();
    const auto end = *store.lastTime();
    const auto span = milliseconds(state.range(0));
    const bool bent = state.range(1) != 0;
    const Quantity quantity = bent ? Quantity{"Pegel", "cm", 2, {{0, 0}, {1.8, 100}, {3.6, 120}}}
                                   : Quantity{"Pegel", "cm", 2, {{0, 0}, {3.6, 120}}};
    const HistoryUnit unit = HistoryUnit::of(quantity);
    for (auto _ : state) benchmark::DoNotOptimize(shownStatistics(store, end - span, end, unit));
}
BENCHMARK(BM_StatisticsInAQuantity)
    ->Args({30LL * 86400 * 1000, 0})
    ->Args({30LL * 86400 * 1000, 1})
    ->Args({86400LL * 1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Nearest(benchmark::State& state) {
    const HistoryStore& store = thirtyDays();
    const auto end = *store.lastTime();
    long long i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.nearest(end - milliseconds((i++ * 7777777) % 2592000000LL)));
}
BENCHMARK(BM_Nearest);

// A day's recording as the window writes it, without or with a quantity's
// column, made once per run and removed at its end.
struct DayRecording {
    std::string path;
    explicit DayRecording(const std::optional<Quantity>& quantity)
        : path("/tmp/pegelblick-history-bench-" + std::to_string(getpid()) + (quantity ? "-quantity" : "") + ".csv") {
        std::ofstream file(path, std::ios::binary);
        file << recordingHeader(quantity) << '\n';
        for (long long i = 0; i < DAY_TICKS; ++i) file << recordingRow(tickOf(i), quantity);
    }
    ~DayRecording() { std::remove(path.c_str()); }
};

const std::string& dayRecording(bool withQuantity) {
    if (withQuantity) {
        static const DayRecording level(Quantity{"Füllstand", "cm", 2, {{0.5, 0}, {1.5, 40}, {3.1, 120}}});
        return level.path;
    }
    static const DayRecording plain(std::nullopt);
    return plain.path;
}

void BM_ReadADaysRecording(benchmark::State& state) {
    const std::string& path = dayRecording(state.range(0) != 0);
    long long rows = 0;
    for (auto _ : state) {
        HistoryStore store;
        const RecordingReadResult result = readRecording(path, store);
        if (result.status != RecordingReadResult::Status::read || result.skipped != 0)
            state.SkipWithError("the recording was not read whole");
        rows += result.rows;
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadADaysRecording)->ArgName("quantity")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An hour of ticks into a workbook.
void BM_ExportAnHour(benchmark::State& state) {
    const HistoryStore& store = thirtyDays();
    const auto end = *store.lastTime();
    const std::string path = "/tmp/pegelblick-history-bench-" + std::to_string(getpid()) + ".xlsx";
    for (auto _ : state)
        if (!exportXlsx(store, path, end - std::chrono::hours(1), end).empty())
            state.SkipWithError("the export failed");
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
