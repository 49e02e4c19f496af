// Cost of one plotted sample and of showing it: the chart's share of a tick,
// on a real window (the X display comes from tools/run-benchmarks).
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "main_frame.h"
#include "window_state.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class ChartFrame : public MyFrame {
public:
    ChartFrame() : MyFrame("Pegelblick") {
        m_timer->Stop();  // samples come from the benchmark
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        });
    }
    using MyFrame::m_bitmap;
    using MyFrame::PlotSample;
    using MyFrame::RefreshChart;
    bool painted = false;
};

ChartFrame* frame = nullptr;

// A slow triangle wave, so the trace has real segments to draw.
float nextLevel() {
    static int step = 0;
    step = (step + 1) % 200;
    return (step < 100 ? step : 200 - step) / 100.0f;
}

void PlotAndRefresh(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        frame->PlotSample();
        frame->RefreshChart();
    }
}
BENCHMARK(PlotAndRefresh)->Unit(benchmark::kMicrosecond);

// The same picture shown through a copy made by converting the bitmap to an
// image and back, which the chart once did before every refresh.
void PlotAndRefreshThroughImageCopy(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        frame->PlotSample();
        frame->m_bitmap = wxBitmap(frame->m_bitmap.ConvertToImage());
        frame->RefreshChart();
    }
}
BENCHMARK(PlotAndRefreshThroughImageCopy)->Unit(benchmark::kMicrosecond);

void PlotOnly(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = nextLevel();
        frame->PlotSample();
    }
}
BENCHMARK(PlotOnly)->Unit(benchmark::kMicrosecond);

void ImageCopyOnly(benchmark::State& state) {
    for (auto _ : state) frame->m_bitmap = wxBitmap(frame->m_bitmap.ConvertToImage());
}
BENCHMARK(ImageCopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    frame = new ChartFrame;
    frame->Show();
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        for (int i = 0; i < 500 && !frame->painted; ++i) loop.DispatchTimeout(10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    frame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
