// Cost of one plotted sample and of showing it: the chart's share of a tick,
// on a real window (the X display comes from tools/run-benchmarks).
#include "chart_state.h"
#include "triangle_wave.h"
#include "window_bench.h"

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

// The chart of a window on a scaled display (the toolkit scales whole
// windows itself on GTK, so the scale is set here by hand): one sample,
// where each chart pixel is a block of screen pixels.
void useScale(int dpi) {
    const DisplayScale before = benchFrame->m_scale;
    benchFrame->m_scale = DisplayScale{dpi};
    benchFrame->RescaleChart(before);
}

void PlotAtScale(benchmark::State& state) {
    useScale(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        currentLevel = nextLevel();
        benchFrame->PlotSample();
    }
    useScale(STANDARD_DPI);
}
BENCHMARK(PlotAtScale)->ArgName("dpi")->Arg(96)->Arg(144)->Arg(192)->Unit(benchmark::kMicrosecond);

// Carrying the chart over to another scale, as on a move between monitors.
void RescaleBetween96And192(benchmark::State& state) {
    int dpi = STANDARD_DPI;
    for (auto _ : state) {
        dpi = dpi == STANDARD_DPI ? 192 : STANDARD_DPI;
        useScale(dpi);
    }
    useScale(STANDARD_DPI);
}
BENCHMARK(RescaleBetween96And192)->Unit(benchmark::kMillisecond);

void ImageCopyOnly(benchmark::State& state) {
    for (auto _ : state) benchFrame->m_bitmap = wxBitmap(benchFrame->m_bitmap.ConvertToImage());
}
BENCHMARK(ImageCopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
