// The real main window for benchmarks that time its work on an X display
// (tools/run-benchmarks provides one).
#pragma once

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <cstdio>

#include "frame_in_reach.h"

// The main window with its timer stopped: the benchmark drives it.
inline FrameInReach* benchFrame = nullptr;

// Starts the toolkit, shows the window, waits for its first paint, runs
// `prepare` if given, then the registered benchmarks, and tears everything
// down again.
inline int runWindowBenchmarks(int argc, char** argv, void (*prepare)() = nullptr) {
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
    benchFrame = new FrameInReach;
    benchFrame->m_timer->Stop();
    benchFrame->Show();
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        for (int i = 0; i < 500 && benchFrame->paints == 0; ++i) loop.DispatchTimeout(10);
    }
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
