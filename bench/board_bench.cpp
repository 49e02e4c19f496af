// Cost of the board link's work per tick against the simulated board, with
// other devices on the bus ahead of the board. The 100 ms pause after a good
// read lies between ticks, outside the read: only the requests are timed.
#include <benchmark/benchmark.h>

#include "board_link.h"
#include "sim_board.h"

namespace {

SimBoard& sim() {
    static SimBoard board;
    return board;
}

void busWithOtherDevices(int others) {
    sim().reset();
    const int bus = sim().addBus();
    for (int i = 0; i < others; ++i) sim().addDevice(bus, 0x046D, 0xC000 + i, 1);
    const int board = sim().addDevice(bus, BOARD_VENDOR_ID, BOARD_PRODUCT_ID, 1);
    sim().setAdcValue(board, 512);
}

void BM_ConnectBoard(benchmark::State& state) {
    busWithOtherDevices(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(connectBoard());
    releaseBoard();
}
BENCHMARK(BM_ConnectBoard)->Arg(1)->Arg(10)->Arg(100);

void BM_BoardRequests(benchmark::State& state) {
    busWithOtherDevices(static_cast<int>(state.range(0)));
    deviceHandle = connectBoard();
    for (auto _ : state) benchmark::DoNotOptimize(readBoardValue());
    sim().clearTransfers();
    releaseBoard();
    if (tbStatus != 2) state.SkipWithError("the simulated board did not answer");
}
BENCHMARK(BM_BoardRequests)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
