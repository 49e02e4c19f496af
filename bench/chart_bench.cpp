// Cost of one plotted sample and of showing it: the chart's share of a tick,
// on a real window (the X display comes from tools/run-benchmarks).
#include "window_bench.h"
#include "window_state.h"

namespace {

// A slow triangle wave, so the trace has real segments to draw.
float nextLevel() {
    static int step = 0;
    step = (step + 1) % 200;
    return (step < 100 ? step : 200 - step) / 100.0f;
}

void PlotAndRefresh(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        benchFrame->PlotSample();
        benchFrame->RefreshChart();
    }
}
BENCHMARK(PlotAndRefresh)->Unit(benchmark::kMicrosecond);

// The same picture shown through a copy made by converting the bitmap to an
// image and back, which the chart once did before every refresh.
void PlotAndRefreshThroughImageCopy(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        benchFrame->PlotSample();
        benchFrame->m_bitmap = wxBitmap(benchFrame->m_bitmap.ConvertToImage());
        benchFrame->RefreshChart();
    }
}
BENCHMARK(PlotAndRefreshThroughImageCopy)->Unit(benchmark::kMicrosecond);

void PlotOnly(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        benchFrame->PlotSample();
    }
}
BENCHMARK(PlotOnly)->Unit(benchmark::kMicrosecond);

void ImageCopyOnly(benchmark::State& state) {
    for (auto _ : state) benchFrame->m_bitmap = wxBitmap(benchFrame->m_bitmap.ConvertToImage());
}
BENCHMARK(ImageCopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
