// What a tick pays for --metrics: the reading and the publishing state copied
// into the snapshot, alone and while another thread formats the page without
// a pause (far more than any scrape rate); and what a scrape pays to format it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "metrics_state.h"

namespace {

void tick(MetricsState& metrics, std::chrono::system_clock::time_point& time, int& raw) {
    time += std::chrono::milliseconds(100);
    metrics.record(Reading{time, ReadingState::ok, raw});
    metrics.setPublishState(true, 0);
    raw = (raw + 7) & 1023;
}

void BM_UpdatePerTick(benchmark::State& state) {
    MetricsState metrics;
    auto time = std::chrono::system_clock::now();
    int raw = 0;
    for (auto _ : state) tick(metrics, time, raw);
}
BENCHMARK(BM_UpdatePerTick);

void BM_UpdatePerTickWhileScrapedWithoutPause(benchmark::State& state) {
    MetricsState metrics;
    std::atomic<bool> done{false};
    std::thread scraper([&] {
        while (!done) benchmark::DoNotOptimize(metricsText(metrics.snapshot(), "1.0.0"));
    });
    auto time = std::chrono::system_clock::now();
    int raw = 0;
    for (auto _ : state) tick(metrics, time, raw);
    done = true;
    scraper.join();
}
BENCHMARK(BM_UpdatePerTickWhileScrapedWithoutPause);

void BM_FormatPage(benchmark::State& state) {
    MetricsState metrics;
    metrics.record(Reading{std::chrono::system_clock::now(), ReadingState::ok, 512});
    metrics.setPublishState(true, 12);
    for (auto _ : state) benchmark::DoNotOptimize(metricsText(metrics.snapshot(), "1.0.0"));
}
BENCHMARK(BM_FormatPage);

}  // namespace

BENCHMARK_MAIN();
