// What a tick pays to hand its reading to the publisher: the interval's
// summary, and at its end the JSON text and a push into the buffer. The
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

}  // namespace

BENCHMARK_MAIN();
