// What a tick pays to hand its reading (or a change of the alarm state) to
// the publisher: the interval's summary, and at its end the JSON text and a
// push into the buffer. The
// broker is a port where nothing listens, so the publisher's own thread
// only retries now and then and the buffer stays full, its oldest going.
#include <benchmark/benchmark.h>

#include <chrono>

#include "publisher.h"

namespace {

PublishSettings unreachableBroker(const char* interval) {
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:9/bench";  // discard: nothing listens there
    switches.interval = interval;
    PublishSettings settings;
    publishSettingsFrom(switches, PublisherOrigin{"logger", "bench"}, nullptr, settings);
    return settings;
}

void handOver(benchmark::State& state, const char* interval) {
    Publisher publisher(unreachableBroker(interval), nullptr);
    auto time = std::chrono::system_clock::now();
    int raw = 0;
    for (auto _ : state) {
        time += std::chrono::milliseconds(100);
        publisher.hand(Reading{time, ReadingState::ok, raw});
        raw = (raw + 7) & 1023;
    }
    publisher.finish(std::chrono::milliseconds(0));
}

// Every tick a message of its own (--publish-interval=0.1).
void BM_HandEveryTickItsOwnMessage(benchmark::State& state) {
    handOver(state, "0.1");
}
BENCHMARK(BM_HandEveryTickItsOwnMessage);

// The default: ten ticks summed up, one message at the tenth.
void BM_HandOneMessageASecond(benchmark::State& state) {
    handOver(state, "1");
}
BENCHMARK(BM_HandOneMessageASecond);

// A change of the alarm state: its JSON text and a push, as rare as the
// alarms are, but on the tick that made it.
void BM_HandAnAlarmChange(benchmark::State& state) {
    PublishSettings settings = unreachableBroker("1");
    settings.alarms = true;
    settings.quantity = Quantity{"Füllstand", "cm", 2, {{0, 0}, {3.6, 200}}};
    Publisher publisher(settings, nullptr);
    AlarmEvent event;
    event.time = std::chrono::system_clock::now();
    event.limit = 100.0;
    bool high = false;
    for (auto _ : state) {
        high = !high;
        event.time += std::chrono::milliseconds(100);
        event.state = high ? AlarmState::high : AlarmState::normal;
        event.value = high ? 142.5 : 98.25;
        publisher.alarmChanged(event);
    }
    publisher.finish(std::chrono::milliseconds(0));
}
BENCHMARK(BM_HandAnAlarmChange);

}  // namespace

BENCHMARK_MAIN();
