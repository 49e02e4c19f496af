// How long the GUI thread stays busy in one go while sampling: the real main
// window with its own 100 ms timer, sampling the simulated board (its demo
// waveform), and two probe threads that ask the main loop, again and again,
// to run a callback: one at the priority of input and timer events, one at
// the priority GTK paints at. The time from a request to its callback is how
// long a click or a repaint would have waited then; the GUI thread's own CPU
// time over the same span leaves out the moments the thread was not even
// scheduled on a loaded machine. Prints the maximum, the 99th percentile and
// the median of those waits over 100 ticks, and the mean time between ticks.
// With --record FILE every tick is recorded into FILE meanwhile; with
// --publish URL (the program's switch) every tick goes to a publisher. With
// --view FILE a history window reads the recording FILE, five times over
// while the window samples, and the waits are those from each opening of
// the window to the end of its reading.
// Needs a display (tools/run-benchmarks provides one) and the simulated board
// on the library path.
#include <glib.h>
#include <pthread.h>
#include <time.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_in_reach.h"
#include "history_frame.h"
#include "publisher.h"
#include "reading_publisher.h"
#include "recording_file.h"
#include "recording_row.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TICKS = 100;
constexpr int PAINT_PRIORITY = G_PRIORITY_HIGH_IDLE + 20;  // GDK's redraw priority
constexpr auto PROBE_GAP = std::chrono::milliseconds(2);

struct Waits {
    std::vector<double> wallMs, guiCpuMs;
};

class Probe {
public:
    Probe(int priority, clockid_t guiCpuClock) : priority_(priority), guiCpuClock_(guiCpuClock) {}

    void start() {
        thread_ = std::thread([this] { run(); });
    }

    // Stops asking; a request still unanswered counts with its wait so far.
    Waits stop() {
        running_ = false;
        thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) record();
        return waits_;
    }

private:
    double guiCpuMs() const {
        timespec now{};
        clock_gettime(guiCpuClock_, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    void record() {
        waits_.wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - askedAt_).count());
        waits_.guiCpuMs.push_back(guiCpuMs() - askedCpuMs_);
    }

    void run() {
        while (running_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!pending_) {
                    pending_ = true;
                    askedAt_ = Clock::now();
                    askedCpuMs_ = guiCpuMs();
                    g_idle_add_full(priority_, answer, this, nullptr);
                }
            }
            std::this_thread::sleep_for(PROBE_GAP);
        }
    }

    static gboolean answer(gpointer data) {
        auto* probe = static_cast<Probe*>(data);
        std::lock_guard<std::mutex> lock(probe->mutex_);
        if (probe->pending_ && probe->running_) probe->record();
        probe->pending_ = false;
        return G_SOURCE_REMOVE;
    }

    const int priority_;
    const clockid_t guiCpuClock_;
    std::thread thread_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    bool pending_ = false;
    Clock::time_point askedAt_;
    double askedCpuMs_ = 0;
    Waits waits_;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[index];
}

void report(const char* what, const Waits& waits) {
    std::printf(
        "  %-22s wall: max %8.1f ms  p99 %8.1f ms  median %5.2f ms;  GUI thread's CPU: max %6.1f ms  p99 %5.1f ms"
        "  (%zu probes)\n",
        what, percentile(waits.wallMs, 1.0), percentile(waits.wallMs, 0.99), percentile(waits.wallMs, 0.5),
        percentile(waits.guiCpuMs, 1.0), percentile(waits.guiCpuMs, 0.99), waits.wallMs.size());
}

void append(Waits& all, const Waits& more) {
    all.wallMs.insert(all.wallMs.end(), more.wallMs.begin(), more.wallMs.end());
    all.guiCpuMs.insert(all.guiCpuMs.end(), more.guiCpuMs.begin(), more.guiCpuMs.end());
}

// Opens the recording's history window five times while the main window
// samples; the waits count from each opening to the end of its reading.
int viewWhileSampling(FrameInReach& frame, wxGUIEventLoop& loop, const char* file, clockid_t guiCpuClock) {
    constexpr int OPENINGS = 5;
    Waits eventWaits, paintWaits;
    std::vector<double> readSeconds, openMs;
    bool read = true;
    for (int i = 0; i < OPENINGS; ++i) {
        Probe eventProbe(G_PRIORITY_DEFAULT, guiCpuClock), paintProbe(PAINT_PRIORITY, guiCpuClock);
        eventProbe.start();
        paintProbe.start();
        const auto opened = Clock::now();
        HistoryFrame* history = HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(file));
        history->Show();
        openMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - opened).count());
        while (history->Busy()) loop.DispatchTimeout(10);
        readSeconds.push_back(std::chrono::duration<double>(Clock::now() - opened).count());
        append(eventWaits, eventProbe.stop());
        append(paintWaits, paintProbe.stop());
        read = read && history->Message().empty();
        if (!history->Message().empty()) std::printf("  the window says: %s\n", history->Message().utf8_str().data());
        history->Destroy();
        for (int j = 0; j < 50; ++j) loop.DispatchTimeout(10);
    }
    std::printf("waits of the GUI thread's callbacks while a history window reads %s, %d times, while sampling:\n",
                file, OPENINGS);
    std::printf("  the window made and shown in %.1f ms (median); reading done after %.2f s (median)\n",
                percentile(openMs, 0.5), percentile(readSeconds, 0.5));
    report("input/timer priority:", eventWaits);
    report("repaint priority:", paintWaits);
    frame.m_timer->Stop();
    frame.Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return read ? 0 : 1;
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    auto* frame = new FrameInReach;
    const char* recordInto = argc == 3 && std::string(argv[1]) == "--record" ? argv[2] : nullptr;
    const char* publishTo = argc == 3 && std::string(argv[1]) == "--publish" ? argv[2] : nullptr;
    const char* viewFile = argc == 3 && std::string(argv[1]) == "--view" ? argv[2] : nullptr;
    if (recordInto) {
        RecordingFile file;
        if (const std::string failure = file.open(recordInto, RECORDING_HEADER); !failure.empty()) {
            std::fprintf(stderr, "cannot record into %s: %s\n", recordInto, failure.c_str());
            return 2;
        }
        frame->BeginRecording(std::move(file));
    }
    std::unique_ptr<ReadingPublisher> publisher;
    if (publishTo) {
        PublishSwitches switches;
        switches.url = publishTo;
        PublishSettings settings;
        if (const std::string fault = publishSettingsFrom(switches, PublisherOrigin{"window", "bench"},
                                                          std::getenv(PUBLISH_PASSWORD_VARIABLE), settings);
            !fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            return 2;
        }
        std::string failure;
        publisher = publisherMaker(failure)(settings, reportOnStandardError, false);
        frame->BeginPublishing(publisher.get());
    }
    frame->Show();

    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    for (int i = 0; i < 500 && frame->paints == 0; ++i) loop.DispatchTimeout(10);

    // Counts the window's ticks, then lets its own handler run.
    int ticks = 0;
    std::vector<Clock::time_point> tickTimes;
    frame->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
        event.Skip();
        tickTimes.push_back(Clock::now());
        if (++ticks == TICKS) loop.Exit();
    });

    wxCommandEvent start(wxEVT_BUTTON, ID_START);
    start.SetEventObject(frame->m_startButton);
    frame->ProcessWindowEvent(start);

    clockid_t guiCpuClock{};
    pthread_getcpuclockid(pthread_self(), &guiCpuClock);
    if (viewFile) return viewWhileSampling(*frame, loop, viewFile, guiCpuClock);
    Probe eventProbe(G_PRIORITY_DEFAULT, guiCpuClock), paintProbe(PAINT_PRIORITY, guiCpuClock);
    eventProbe.start();
    paintProbe.start();
    loop.Run();
    const Waits eventWaits = eventProbe.stop();
    const Waits paintWaits = paintProbe.stop();

    const bool sampled = frame->m_valueText->GetValue().Contains("V");
    const double period = std::chrono::duration<double, std::milli>(tickTimes.back() - tickTimes.front()).count() /
                          static_cast<double>(tickTimes.size() - 1);
    std::printf("waits of the GUI thread's callbacks while sampling%s, over %d ticks (tick period %.1f ms):\n",
                recordInto  ? " and recording"
                : publishTo ? " and publishing"
                            : "",
                TICKS, period);
    report("input/timer priority:", eventWaits);
    report("repaint priority:", paintWaits);
    if (!sampled) std::printf("  no reading shown: is the simulated board on the library path?\n");

    frame->m_timer->Stop();
    frame->BeginPublishing(nullptr);
    publisher.reset();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return sampled ? 0 : 1;
}
