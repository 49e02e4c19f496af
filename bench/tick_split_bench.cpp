// Cost of one sampling tick against the simulated board, split into its four
// shares: the board lookup, the two ADC requests, the value box (in volts,
// and in a quantity) and the chart; and the whole tick through the window's timer handler beside them,
// without and with a recording, and one recorded row on its own.
// The 100 ms pause after a good read lies between ticks. Needs a display (the X
// display comes from tools/run-benchmarks).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "board_link.h"
#include "chart_state.h"
#include "recording_file.h"
#include "recording_row.h"
#include "sim_board.h"
#include "triangle_wave.h"
#include "value_box.h"
#include "value_text.h"
#include "window_bench.h"

namespace {

SimBoard* sim = nullptr;
int board = 0;

// Runs what the ticks queued (repaints, layout) outside the timed part, as
// the program's event loop does between two ticks.
void settle(benchmark::State& state) {
    state.PauseTiming();
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    state.ResumeTiming();
}

int nextRaw() {
    return nextTrianglePercent() * 1023 / 100;
}

// The scan of the busses, the open and the manufacturer string.
void Lookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(deviceHandle = connectBoard());
    if (!deviceHandle) state.SkipWithError("the simulated board was not found");
}
BENCHMARK(Lookup)->Unit(benchmark::kNanosecond);

// The configure and the read request on the open board, as a sampling tick
// reads it.
void Requests(benchmark::State& state) {
    deviceHandle = connectBoard();
    for (auto _ : state) benchmark::DoNotOptimize(readBoardValue());
    sim->clearTransfers();
    if (tbStatus != 2) state.SkipWithError("the simulated board did not answer");
}
BENCHMARK(Requests)->Unit(benchmark::kNanosecond);

// The value box as a sampling tick updates it: cleared, set in the value
// font, the radio buttons matched and the new reading written.
void Display(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = levelOfRaw(nextRaw());
        showReading(*benchFrame->m_valueText, *benchFrame->m_voltRadio, *benchFrame->m_rawRadio, currentLevel);
        settle(state);
    }
}
BENCHMARK(Display)->Unit(benchmark::kMicrosecond);

// The same with a quantity chosen: its value computed from the calibration
// and written with its decimals and unit.
void DisplayQuantity(benchmark::State& state) {
    const Quantity level{"F\xC3\xBCllstand", "cm", 2, {{0.5, 0}, {2, 80}, {3.1, 120}}};
    // A button of its own group: the window's buttons keep their choice.
    auto* radio =
        new wxRadioButton(benchFrame, wxID_ANY, "F\xC3\xBCllstand", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    radio->SetValue(true);
    const QuantityChoice quantity{*radio, level};
    for (auto _ : state) {
        currentLevel = levelOfRaw(nextRaw());
        showReading(*benchFrame->m_valueText, *benchFrame->m_voltRadio, *benchFrame->m_rawRadio, currentLevel,
                    &quantity);
        settle(state);
    }
    radio->Destroy();
    // The other cases show volts again.
    benchFrame->m_voltRadio->SetValue(true);
}
BENCHMARK(DisplayQuantity)->Unit(benchmark::kMicrosecond);

// One plotted sample and its refresh on the window.
void Chart(benchmark::State& state) {
    for (auto _ : state) {
        currentLevel = levelOfRaw(nextRaw());
        benchFrame->PlotSample();
        benchFrame->RefreshChart();
        settle(state);
    }
}
BENCHMARK(Chart)->Unit(benchmark::kMicrosecond);

// A recording file of the benchmark's own in the temporary folder.
std::string recordingPath() {
    return "/tmp/pegelblick-bench-" + std::to_string(getpid()) + ".csv";
}

// Ticks through the window's timer handler, sampling on.
void runTicks(benchmark::State& state) {
    wxCommandEvent press(wxEVT_BUTTON, ID_START);
    benchFrame->ProcessWindowEvent(press);
    for (auto _ : state) {
        sim->setAdcValue(board, nextRaw());
        wxTimerEvent tick(*benchFrame->m_timer);
        benchFrame->ProcessWindowEvent(tick);
        settle(state);
    }
    sim->clearTransfers();
    if (tbStatus != 2) state.SkipWithError("the simulated board did not answer");
}

// A fresh recording file for a case; a case whose file cannot be opened is skipped.
bool openRecording(RecordingFile& file, benchmark::State& state) {
    const std::string failure = file.open(recordingPath(), RECORDING_HEADER);
    if (failure.empty()) return true;
    state.SkipWithError(failure.c_str());
    return false;
}

// The whole tick through the window's timer handler, sampling on.
void WholeTick(benchmark::State& state) {
    runTicks(state);
}
BENCHMARK(WholeTick)->Unit(benchmark::kMicrosecond);

// The same while every tick is recorded into a file.
void WholeTickRecording(benchmark::State& state) {
    RecordingFile file;
    if (!openRecording(file, state)) return;
    benchFrame->BeginRecording(std::move(file));
    runTicks(state);
    wxCommandEvent end(wxEVT_MENU, ID_END_RECORDING);
    benchFrame->ProcessWindowEvent(end);
    std::remove(recordingPath().c_str());
}
BENCHMARK(WholeTickRecording)->Unit(benchmark::kMicrosecond);

// One recorded row alone: its time, its text and its write.
void RecordedRow(benchmark::State& state) {
    RecordingFile file;
    if (!openRecording(file, state)) return;
    for (auto _ : state) {
        const int raw = nextRaw();
        const std::string row =
            recordingRow(localIsoTimestamp(std::chrono::system_clock::now()), ReadingState::ok, raw, levelOfRaw(raw));
        if (!file.append(row).empty()) state.SkipWithError("the row was not written");
    }
    file.close();
    std::remove(recordingPath().c_str());
}
BENCHMARK(RecordedRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // One bus with a hub ahead of the board, as on a typical machine.
    sim = new SimBoard;
    sim->reset();
    const int bus = sim->addBus();
    sim->addDevice(bus, 0x1D6B, 0x0002, 3);
    board = sim->addDevice(bus, BOARD_VENDOR_ID, BOARD_PRODUCT_ID, 1);
    sim->setAdcValue(board, 512);

    const int status = runWindowBenchmarks(argc, argv);
    releaseBoard();
    return status;
}
