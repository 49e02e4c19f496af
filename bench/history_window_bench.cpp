// One redraw of the history window's plot, 1920 pixel columns wide, over 30
// days of readings at 10 Hz (a day at full resolution, the rest per second
// and per minute), at spans from everything down to 10 s; on a real window
// (the X display comes from tools/run-benchmarks).
#include <chrono>

#include "history_frame.h"
#include "history_plot.h"
#include "triangle_wave.h"
#include "window_bench.h"

namespace {

using namespace std::chrono;

HistoryFrame* history = nullptr;
HistoryPlot* plot = nullptr;
long paints = 0;

// Runs the event loop until the plot has painted once more.
void awaitPaint(long before) {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    while (paints == before) loop.DispatchTimeout(1);
}

HistoryPlot* plotOf(wxWindow* window) {
    if (auto* found = dynamic_cast<HistoryPlot*>(window)) return found;
    for (wxWindow* child : window->GetChildren())
        if (HistoryPlot* found = plotOf(child)) return found;
    return nullptr;
}

void pressOnHistory(int key) {
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetEventObject(history);
    history->ProcessWindowEvent(press);
}

// Thirty days of ticks kept by the main window, then its history window
// opened and widened until its plot has 1920 columns.
void prepare() {
    const auto start = system_clock::now() - hours(24 * 30);
    const int ticks = 30 * 24 * 3600 * 10;
    for (int i = 0; i < ticks; ++i)
        benchFrame->KeepTick(Reading{start + milliseconds(100) * i, ReadingState::ok, nextTrianglePercent() * 10});
    wxCommandEvent open(wxEVT_MENU, ID_HISTORY);
    benchFrame->ProcessWindowEvent(open);
    history = dynamic_cast<HistoryFrame*>(benchFrame->m_history.window());
    plot = plotOf(history);
    const wxSize client = history->GetClientSize();
    history->SetClientSize(client + wxSize(1920 - plot->PlotArea().width, 0));
    history->Layout();
    plot->Bind(wxEVT_PAINT, [](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    plot->Refresh();
    awaitPaint(paints);
}

// The argument: how often the span was halved from everything (30 days).
void RedrawPlot(benchmark::State& state) {
    pressOnHistory(WXK_HOME);
    for (int i = 0; i < state.range(0); ++i) pressOnHistory('+');
    state.SetLabel(std::to_string(plot->PlotArea().width) + " columns, " +
                   std::to_string(duration_cast<seconds>(history->Visible().length()).count()) + " s");
    for (auto _ : state) {
        const long before = paints;
        plot->Refresh();
        plot->Update();
        awaitPaint(before);
    }
}
BENCHMARK(RedrawPlot)->ArgName("halved")->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv, prepare);
}
