// A long run of the window's timer against a misbehaving USB world: boards
// that come and go, fail to open or to answer, and send short, long and
// garbage replies. Every tick must leave the window in one of its own states,
// hold at most the one board handle it uses, and cost no descriptors or memory.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "expected_window.h"
#include "open_descriptors.h"
#include "value_text.h"
#include "window_fixture.h"

// The sanitizer build runs fewer ticks (each costs about four times as much
// there) and allows more growth: freed memory passes through AddressSanitizer's
// 256 MB quarantine and its allocator keeps every new allocation stack, so the
// resident size creeps by some 2 kB a tick there while the normal build stays
// flat. Lost memory is LeakSanitizer's to find in that build.
#ifndef SOAK_TICKS
#define SOAK_TICKS 100000
#endif
#ifndef SOAK_RSS_GROWTH_LIMIT_MB
#define SOAK_RSS_GROWTH_LIMIT_MB 8
#endif

namespace {

constexpr unsigned SOAK_SEED = 20240611;
constexpr int CHAOS_PERCENT = 10;
// Ticks before descriptors and memory are first measured: the toolkit fills
// its caches and the sanitizers' quarantine fills up in this time.
constexpr int WARM_UP_TICKS = 5000;
// Resident memory may grow this much after the warm-up. It leaves room for the
// allocator's and toolkit's own fluctuation (well under 1 MB in the normal
// build), while memory kept at 100 bytes per tick over 100,000 ticks fails.
constexpr long RSS_GROWTH_LIMIT_KB = SOAK_RSS_GROWTH_LIMIT_MB * 1024L;

const std::string CONNECTION_ERROR_LINE = "> Connection error!";

int soakTicks() {
    const char* requested = std::getenv("PEGELBLICK_SOAK_TICKS");
    return requested ? std::atoi(requested) : SOAK_TICKS;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The number in "      1.802V" (six blanks, three decimals), or -1 if the text has another form.
double voltsShown(const std::string& text) {
    const std::string prefix(6, ' ');
    if (text.size() < prefix.size() + 6 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != 'V') return -1;
    const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    const size_t point = number.find('.');
    if (point == std::string::npos || number.size() - point != 4 || !allDigits(number.substr(0, point)) ||
        !allDigits(number.substr(point + 1)))
        return -1;
    return std::atof(number.c_str());
}

// Sends the process's standard output (the board link's error report) into a
// temporary file for the whole run, so it can be counted afterwards.
class CapturedOutput {
public:
    CapturedOutput() : file_(std::tmpfile()) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~CapturedOutput() { restore(); }

    // Restores standard output and returns how often `line` was written.
    int restoreAndCount(const std::string& line) {
        restore();
        std::rewind(file_);
        int count = 0;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file_))
            if (std::string(buffer) == line + "\n") ++count;
        return count;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }

    FILE* file_;
    int saved_ = -1;
};

class SoakTest : public WindowTest {
protected:
    // Two busses: other devices, a second board that fails its manufacturer
    // string (found first, opened and closed again) and the board itself.
    void buildWorld() {
        sim.reset();
        const int first = sim.addBus();
        sim.addDevice(first, 0x1D6B, 0x0002, 3);           // root hub
        sim.addDevice(first, 0x046D, 0xC31C, 1);           // keyboard
        sim.addDevice(first, BOARD_VENDOR_ID, 0x0001, 1);  // same vendor, other product
        const int second = sim.addBus();
        const int mute = sim.addDevice(second, BOARD_VENDOR_ID, BOARD_PRODUCT_ID, 1);
        sim.setStringError(mute, -32);
        sim.addDevice(second, 0x0BDA, 0x8153, 0);  // network adapter without strings
        board = sim.addDevice(second, BOARD_VENDOR_ID, BOARD_PRODUCT_ID, 1);
        sim.setChaos(SOAK_SEED, CHAOS_PERCENT);
    }

    // The raw value a sampling tick with the board found must show.
    static int expectedRaw() { return tbStatus >= 2 ? lastAdcValue : 0; }

    // What is wrong with the window after a tick, or "" when nothing is.
    std::string checkTick(bool sampling, bool rawMode, const std::string& before) {
        const int handles = sim.openHandles();
        if (handles != (deviceHandle ? 1 : 0))
            return "open board handles: " + std::to_string(handles) + ", board " + (deviceHandle ? "found" : "absent");
        if (statusText() != (deviceHandle ? FOUND : NOT_FOUND)) return "status bar: " + statusText();

        const std::string shown = valueText();
        if (!sampling) return shown == before ? "" : "a stopped tick changed the value box to \"" + shown + "\"";
        if (!deviceHandle)
            return shown == NOT_FOUND_MESSAGE && valueFontSize() == MESSAGE_POINT_SIZE
                       ? ""
                       : "without the board the value box shows \"" + shown + "\"";

        if (valueFontSize() != VALUE_POINT_SIZE) return "value font size " + std::to_string(valueFontSize());
        if (frame->m_rawRadio->GetValue() != rawMode || frame->m_voltRadio->GetValue() == rawMode)
            return "the radio buttons do not show the run's mode";
        const int raw = expectedRaw();
        if (rawMode)
            return shown == "        " + std::to_string(raw)
                       ? ""
                       : "raw " + std::to_string(raw) + " shown as \"" + shown + "\"";
        const double volts = voltsShown(shown);
        return volts >= 0 && std::fabs(volts - raw * 3.6 / 1023) < 0.0011
                   ? ""
                   : "raw " + std::to_string(raw) + " shown as \"" + shown + "\"";
    }

    // Dispatches whatever the tick queued, as the program's event loop would
    // between two ticks, without waiting for more.
    void settle(wxGUIEventLoop& loop) {
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
};

bool insideField(int x, int y) {
    // The field and the column right of it, where the sweep line stands last.
    return x >= CHART_LEFT && x <= CHART_RIGHT + 1 && y >= CHART_TOP && y <= CHART_BOTTOM;
}

int pixelsChangedOutsideField(const wxImage& before, const wxImage& after) {
    int changed = 0;
    for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x)
            if (!insideField(x, y) && pixel(before, x, y) != pixel(after, x, y)) ++changed;
    return changed;
}

TEST_F(SoakTest, LongRunAgainstAMisbehavingBoardLeavesNoTrace) {
    const int ticks = soakTicks();
    ASSERT_GT(ticks, WARM_UP_TICKS);
    buildWorld();
    const wxImage chartBefore = chartImage();
    ASSERT_EQ(chartBefore.GetSize(), frame->m_bitmap.GetSize());

    std::mt19937 rng(SOAK_SEED);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };

    CapturedOutput output;
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    wxStopWatch watch;

    int fdsStart = 0, fdsEnd = 0;
    long rssStart = 0, rssEnd = 0;
    int failedReads = 0, sampledTicks = 0, foundTicks = 0, runs = 0;
    bool sampling = false, rawMode = false;
    int stretchLeft = 0;
    std::string failure;

    for (int n = 0; n < ticks && failure.empty(); ++n) {
        if (n == WARM_UP_TICKS) {
            fdsStart = openFileDescriptors();
            rssStart = residentKb();
        }
        // Long runs with sampling on, short stopped stretches between them;
        // the display mode changes while stopped.
        if (stretchLeft-- == 0) {
            sampling = !sampling;
            if (sampling) {
                rawMode = pick(0, 1) == 1;
                (rawMode ? frame->m_rawRadio : frame->m_voltRadio)->SetValue(true);
                start();
                ++runs;
                stretchLeft = pick(500, 3000);
            } else {
                stop();
                stretchLeft = pick(20, 300);
            }
        }
        sim.setAdcValue(board, pick(0, 1023));

        const std::string before = valueText();
        tick();
        settle(loop);

        if (sampling) ++sampledTicks;
        if (deviceHandle) ++foundTicks;
        if (sampling && deviceHandle && tbStatus < 2) ++failedReads;
        failure = checkTick(sampling, rawMode, before);
        if (!failure.empty())
            failure = "tick " + std::to_string(n) + " (seed " + std::to_string(SOAK_SEED) + "): " + failure;
    }
    fdsEnd = openFileDescriptors();
    rssEnd = residentKb();
    const double seconds = watch.Time() / 1000.0;
    const int reported = output.restoreAndCount(CONNECTION_ERROR_LINE);
    ASSERT_EQ(failure, "");

    std::printf("soak: %d ticks in %.1f s (%d runs, %d sampled, board found in %d, %d failed reads)\n", ticks, seconds,
                runs, sampledTicks, foundTicks, failedReads);
    std::printf("soak: file descriptors %d -> %d, VmRSS %ld kB -> %ld kB (%+ld kB) after %d warm-up ticks\n", fdsStart,
                fdsEnd, rssStart, rssEnd, rssEnd - rssStart, WARM_UP_TICKS);

    EXPECT_EQ(reported, failedReads) << "every failed read reports once";
    EXPECT_GT(failedReads, 0) << "the chaos never failed a read";
    EXPECT_GT(foundTicks, ticks / 10) << "the board was hardly ever found";
    EXPECT_LT(foundTicks, ticks) << "the board never went missing";
    EXPECT_EQ(fdsEnd, fdsStart);
    EXPECT_LT(rssEnd - rssStart, RSS_GROWTH_LIMIT_KB);
    EXPECT_EQ(pixelsChangedOutsideField(chartBefore, chartImage()), 0) << "the chart drew outside its field";
}

}  // namespace
