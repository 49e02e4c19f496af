// What a tick pays for its alarm: the reading's value judged against the
// limits, in a steady state and while the value swings across both limits
// (a change, and its text, at every tenth tick), with the quantity's
// conversion from the raw value as the logger does it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "alarm.h"
#include "alarm_text.h"
#include "quantity.h"

namespace {

using namespace std::chrono_literals;

const Quantity LEVEL{"Füllstand", "cm", 2, {{0.5, 0}, {1.5, 40}, {3.1, 120}}};

AlarmLimits tankLimits() {
    AlarmLimits limits;
    limits.above = 100;
    limits.below = 10;
    limits.hysteresis = 2;
    limits.delay = 300ms;
    limits.fault = 10000ms;
    return limits;
}

// Inside the limits at every tick: the common case.
void BM_AlarmJudgeSteady(benchmark::State& state) {
    AlarmJudge judge(tankLimits());
    Reading reading{std::chrono::system_clock::now(), ReadingState::ok, 512};
    for (auto _ : state) {
        reading.time += 100ms;
        benchmark::DoNotOptimize(judge.judge(reading, quantityOfRaw(LEVEL, reading.raw)));
    }
}
BENCHMARK(BM_AlarmJudgeSteady);

// Ten ticks high, ten low, a failed read now and then: a change with its
// line every few ticks, the worst case.
void BM_AlarmJudgeSwinging(benchmark::State& state) {
    AlarmJudge judge(tankLimits());
    Reading reading{std::chrono::system_clock::now(), ReadingState::ok, 0};
    const AlarmUnit unit = alarmUnitOf(LEVEL);
    long long tick = 0, changes = 0;
    for (auto _ : state) {
        reading.time += 100ms;
        reading.state = tick % 7 == 3 ? ReadingState::readError : ReadingState::ok;
        reading.raw = (tick / 10) % 2 ? 1023 : 100;
        const std::optional<double> value =
            reading.state == ReadingState::ok ? std::optional<double>(quantityOfRaw(LEVEL, reading.raw)) : std::nullopt;
        if (const auto event = judge.judge(reading, value)) {
            benchmark::DoNotOptimize(alarmEventText(*event, unit));
            ++changes;
        }
        ++tick;
    }
    state.counters["changes"] = benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AlarmJudgeSwinging);

}  // namespace

BENCHMARK_MAIN();
