// The real main window for benchmarks that time its work on an X display
// (tools/run-benchmarks provides one).
#pragma once

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <cstdio>

#include "main_frame.h"

// The main window with its timer stopped (the benchmark drives it) and its
// members in reach.
class BenchFrame : public MyFrame {
public:
    BenchFrame() : MyFrame("Pegelblick") {
        m_timer->Stop();
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        });
    }
    using MyFrame::m_bitmap;
    using MyFrame::m_rawRadio;
    using MyFrame::m_timer;
    using MyFrame::m_valueText;
    using MyFrame::m_voltRadio;
    using MyFrame::PlotSample;
    using MyFrame::RefreshChart;
    bool painted = false;
};

inline BenchFrame* benchFrame = nullptr;

// Starts the toolkit, shows the window, waits for its first paint, runs the
// registered benchmarks and tears everything down again.
inline int runWindowBenchmarks(int argc, char** argv) {
    class BenchApp : public wxApp {
    public:
        bool OnInit() override { return true; }
    };

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    benchFrame = new BenchFrame;
    benchFrame->Show();
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        for (int i = 0; i < 500 && !benchFrame->painted; ++i) loop.DispatchTimeout(10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
