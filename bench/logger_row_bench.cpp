// What the logger's sampling loop pays per tick for keeping its rows: a row
// into the file (with the check for a file truncated under it), a row kept
// waiting while the file cannot be written, and the report of a failed read
// while reads keep failing (counted, a line a minute).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "failed_read_report.h"
#include "row_output.h"
#include "temporary_folder.h"

namespace {

using namespace std::chrono_literals;

void BM_RowIntoTheFile(benchmark::State& state) {
    TemporaryFolder folder("logger-row-bench");
    RowOutput output;
    if (!output.openFile(folder.path() + "/bench.csv", std::chrono::system_clock::now()).empty()) {
        state.SkipWithError("cannot open the file");
        return;
    }
    Reading reading{std::chrono::system_clock::now(), ReadingState::ok, 512};
    auto now = RowOutput::Clock::now();
    for (auto _ : state) {
        reading.time += 100ms;
        now += 100ms;
        benchmark::DoNotOptimize(output.write(reading, now));
    }
}
BENCHMARK(BM_RowIntoTheFile);

// The next day's folder cannot be made (a plain file stands in its way):
// each row joins the waiting ones, with a try every tenth tick.
void BM_RowWaitingForItsFile(benchmark::State& state) {
    TemporaryFolder folder("logger-row-bench");
    const auto start = std::chrono::system_clock::now();
    RowOutput output;
    if (!output.openFile(folder.path() + "/%Y%m%d/x.csv", start).empty()) {
        state.SkipWithError("cannot open the file");
        return;
    }
    Reading reading{start + 24h, ReadingState::ok, 512};
    const std::time_t next = std::chrono::system_clock::to_time_t(reading.time);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", std::localtime(&next));
    const std::string blocker = folder.path() + "/" + day;
    if (std::FILE* file = std::fopen(blocker.c_str(), "w")) std::fclose(file);
    auto now = RowOutput::Clock::now();
    for (auto _ : state) {
        reading.time += 100ms;
        now += 100ms;
        benchmark::DoNotOptimize(output.write(reading, now));
    }
    state.counters["waiting"] = static_cast<double>(output.rowsWaiting());
    // The rows that waited go into their file at the end.
    std::remove(blocker.c_str());
}
BENCHMARK(BM_RowWaitingForItsFile)->Iterations(100000);

void BM_ReportOfAFailedReadWhileReadsKeepFailing(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    FailedReadReport report(sink);
    auto now = FailedReadReport::Clock::now();
    for (auto _ : state) {
        now += 100ms;
        report.failed(-110, now);
    }
    std::fclose(sink);
}
BENCHMARK(BM_ReportOfAFailedReadWhileReadsKeepFailing);

}  // namespace

BENCHMARK_MAIN();
