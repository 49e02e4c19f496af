// Cost of one tick's board work through Debian's libusb 0.1 library against
// the board emulated by umockdev: the bus scan, the open, the manufacturer
// string and the two ADC requests, as a whole and each share alone (the
// 100 ms pause after a good read lies between ticks). The emulated transfers
// cross a socket to umockdev's worker thread, so these figures are an upper
// bound of what the library and the board link cost themselves.
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "board_link.h"
#include "emulated_board.h"
#include "mock_environment.h"

namespace {

EmulatedBoard& board() {
    static EmulatedBoard* emulated = new EmulatedBoard;
    return *emulated;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Gives the board back and flags a run in which the board never answered.
void finish(benchmark::State& state) {
    board().clearTransfers();
    releaseBoard();
    if (tbStatus != 2) state.SkipWithError("the emulated board did not answer");
}

void BM_TickAgainstEmulatedBoard(benchmark::State& state) {
    board().setOtherDevices(0);
    board().setAdcValue(512);
    for (auto _ : state) {
        deviceHandle = connectBoard();
        benchmark::DoNotOptimize(readBoardValue());
    }
    finish(state);
}
BENCHMARK(BM_TickAgainstEmulatedBoard)->Unit(benchmark::kMicrosecond);

// The share of the scan, open and string read alone.
void BM_ConnectAgainstEmulatedBoard(benchmark::State& state) {
    board().setOtherDevices(0);
    for (auto _ : state) benchmark::DoNotOptimize(deviceHandle = connectBoard());
    board().clearTransfers();
    if (!deviceHandle) state.SkipWithError("the emulated board was not found");
    releaseBoard();
}
BENCHMARK(BM_ConnectAgainstEmulatedBoard)->Unit(benchmark::kMicrosecond);

// The share of the two ADC requests alone, on a board opened once.
void BM_RequestsAgainstEmulatedBoard(benchmark::State& state) {
    board().setOtherDevices(0);
    board().setAdcValue(512);
    deviceHandle = connectBoard();
    for (auto _ : state) benchmark::DoNotOptimize(readBoardValue());
    finish(state);
}
BENCHMARK(BM_RequestsAgainstEmulatedBoard)->Unit(benchmark::kMicrosecond);

// The tick with sampling off, as it runs ten times a second while the
// program idles: the bus scan, the open and the manufacturer string, on a bus
// of 1, 10 and 30 devices (the board and the others beside it, the root hub
// not counted). "CPU" is this thread's processor time per tick; "idle_core_%"
// is what ten such ticks a second take of one core.
void BM_IdleTickOnBus(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    board().setOtherDevices(devices - 1);
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(deviceHandle = connectBoard());
    const double cpuPerTick = (threadCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    board().clearTransfers();
    if (!deviceHandle) state.SkipWithError("the emulated board was not found");
    releaseBoard();
    state.counters["idle_core_%"] = cpuPerTick * 10 * 100;
    state.SetLabel(std::to_string(devices) + (devices == 1 ? " device" : " devices") + " on the bus");
}
BENCHMARK(BM_IdleTickOnBus)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    runUnderUmockdev(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
