// Cost of one plotted sample and of showing it: the chart's share of a tick,
// on a real window (the X display comes from tools/run-benchmarks).
#include "triangle_wave.h"
#include "window_bench.h"
#include "window_state.h"

namespace {

float nextLevel() {
    return static_cast<float>(nextTrianglePercent()) / 100.0f;
}

// One plotted sample and its refresh. With argument 1 the picture is shown
// through a copy made by converting the bitmap to an image and back, which
// the chart once did before every refresh.
void PlotAndRefresh(benchmark::State& state) {
    const bool throughImageCopy = state.range(0) != 0;
    for (auto _ : state) {
        currentLevel = nextLevel();
        benchFrame->PlotSample();
        if (throughImageCopy) benchFrame->m_bitmap = wxBitmap(benchFrame->m_bitmap.ConvertToImage());
        benchFrame->RefreshChart();
    }
}
BENCHMARK(PlotAndRefresh)->ArgName("through_image_copy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
