// The history window of a recording, in the real window: a table of small
// recordings with their statistics, skipped rows and gaps as the window
// shows them; stopping a long read; exporting what is shown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/gauge.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_window.h"
#include "history_frame.h"
#include "history_plot.h"
#include "history_window_parts.h"
#include "recording_row.h"
#include "temporary_folder.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono;

class RecordingHistoryTest : public ::testing::Test {
protected:
    // The recordings' rows are in Berlin's winter time, and shown in local time.
    static void SetUpTestSuite() {
        if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    static void TearDownTestSuite() {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    void TearDown() override {
        if (window_) window_->Destroy();
        spin(100);
    }

    // The window of `path`, shown, with the file read.
    HistoryFrame* open(const std::string& path) {
        window_ = HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(path));
        window_->Show();
        waitUntil([&] { return !window_->Busy() && window_->IsShownOnScreen(); });
        window_->Raise();
        spin(500);
        return window_;
    }

    // The columns of the plot that hold a trace pixel.
    std::vector<bool> traceColumns() const {
        HistoryPlot* plot = findIn<HistoryPlot>(window_);
        const wxRect area = plot->PlotArea();
        const wxImage image = screenOfClient(plot);
        std::vector<bool> columns(static_cast<size_t>(area.width));
        for (int x = 0; x < area.width; ++x)
            for (int y = area.y; y <= area.GetBottom() && !columns[static_cast<size_t>(x)]; ++y)
                columns[static_cast<size_t>(x)] = isTrace(image, area.x + x, y);
        return columns;
    }

    // The plot column of a moment `seconds` after `from`.
    int columnOf(system_clock::time_point from, double seconds) const {
        const TimeStretch shown = window_->Visible();
        const double span = duration<double>(shown.to - shown.from).count();
        const double at = duration<double>(from - shown.from).count() + seconds;
        return static_cast<int>(at / span * findIn<HistoryPlot>(window_)->PlotArea().width);
    }

    HistoryFrame* window_ = nullptr;
    static inline std::optional<std::string> savedZone_;
};

// 2026-12-16 10:30:00 in Berlin, where the fixtures' rows begin.
const system_clock::time_point HALF_PAST_TEN = system_clock::time_point(seconds(1797413400));

struct RecordingCase {
    const char* file;
    const char* minimum;
    const char* maximum;
    const char* mean;
    const char* readings;
    const char* missing;
    const char* message;
    // Seconds after 10:30:00 without a reading, where no trace may be.
    std::vector<std::pair<double, double>> gaps;
};

const RecordingCase RECORDINGS[] = {
    {"mixed_states.csv",
     "Minimum: 0.000 V um 16.12.2026 10:30:00.400",
     "Maximum: 3.600 V um 16.12.2026 10:30:00.100",
     "Mittelwert: 1.438 V",
     "Messwerte: 4",
     "Fehlende Takte: 11",
     "",
     {{0.2, 0.4}, {0.5, 1.4}}},
    {"crlf.csv",
     "Minimum: 0.000 V um 16.12.2026 10:30:00.400",
     "Maximum: 3.600 V um 16.12.2026 10:30:00.100",
     "Mittelwert: 1.438 V",
     "Messwerte: 4",
     "Fehlende Takte: 11",
     "",
     {{0.2, 0.4}, {0.5, 1.4}}},
    // The cut last row is skipped; the read error before it is the last tick.
    {"cut_last_line.csv",
     "Minimum: 1.802 V um 16.12.2026 10:30:00.000",
     "Maximum: 3.600 V um 16.12.2026 10:30:00.100",
     "Mittelwert: 2.701 V",
     "Messwerte: 2",
     "Fehlende Takte: 1",
     "1 Zeile \xC3\xBC"
     "bersprungen",
     {}},
    // A skipped row is a missing tick: a gap, never a value.
    {"bad_numbers.csv",
     "Minimum: 1.802 V um 16.12.2026 10:30:00.000",
     "Maximum: 3.600 V um 16.12.2026 10:30:00.900",
     "Mittelwert: 2.401 V",
     "Messwerte: 3",
     "Fehlende Takte: 7",
     "7 Zeilen \xC3\xBC"
     "bersprungen",
     {{0.1, 0.5}, {0.6, 0.9}}},
    {"unknown_state.csv",
     "Minimum: 1.802 V um 16.12.2026 10:30:00.000",
     "Maximum: 1.802 V um 16.12.2026 10:30:00.000",
     "Mittelwert: 1.802 V",
     "Messwerte: 2",
     "Fehlende Takte: 2",
     "2 Zeilen \xC3\xBC"
     "bersprungen",
     {{0.1, 0.3}}},
    // Times on both days carry their date.
    {"over_midnight.csv",
     "Minimum: 0.352 V um 16.12.2026 23:59:59.800",
     "Maximum: 1.408 V um 17.12.2026 00:00:00.100",
     "Mittelwert: 0.880 V",
     "Messwerte: 4",
     "Fehlende Takte: 0",
     "",
     {}},
    // Recorded with a quantity: shown in it, each value as its row wrote it.
    {"quantity.csv",
     "Minimum: -20.00 cm um 16.12.2026 10:30:00.400",
     "Maximum: 145.00 cm um 16.12.2026 10:30:00.100",
     "Mittelwert: 43.54 cm",
     "Messwerte: 4",
     "Fehlende Takte: 11",
     "",
     {{0.2, 0.4}, {0.5, 1.4}}},
    // Without a unit; its 512 recorded as 1.5, then as 1.7.
    {"quantity_recalibrated.csv",
     "Minimum: 0.200 um 16.12.2026 10:30:00.300",
     "Maximum: 3.125 um 16.12.2026 10:30:00.100",
     "Mittelwert: 1.581",
     "Messwerte: 4",
     "Fehlende Takte: 0",
     "1 Zeile mit anderem Wert der Messgr\xC3\xB6\xC3\x9F"
     "e",
     {}},
    {"foreign.csv",
     "Minimum: \xE2\x80\x93",
     "Maximum: \xE2\x80\x93",
     "Mittelwert: \xE2\x80\x93",
     "Messwerte: 0",
     "Fehlende Takte: 0",
     "foreign.csv ist keine Aufzeichnung von Pegelblick.",
     {}},
};

// One window a process: on a bare X server a second top-level window in
// the same place is not painted before a window manager's configure event,
// so each recording is a test (and a process) of its own.
class EachRecording : public RecordingHistoryTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(EachRecording, ShowsItsStatisticsSkippedRowsAndGaps) {
    const RecordingCase& recording = GetParam();
    open(std::string(HISTORY_FIXTURES) + "/" + recording.file);
    EXPECT_EQ(window_->GetTitle().utf8_string(), historyTitleOf(recording.file));
    EXPECT_EQ(labelStarting(window_, "Minimum"), recording.minimum);
    EXPECT_EQ(labelStarting(window_, "Maximum"), recording.maximum);
    EXPECT_EQ(labelStarting(window_, "Mittelwert"), recording.mean);
    EXPECT_EQ(labelStarting(window_, "Messwerte"), recording.readings);
    EXPECT_EQ(labelStarting(window_, "Fehlende"), recording.missing);
    EXPECT_EQ(window_->Message().utf8_string(), recording.message);
    const std::vector<bool> traced = traceColumns();
    for (const auto& [from, to] : recording.gaps)
        for (int x = columnOf(HALF_PAST_TEN, from) + 2; x <= columnOf(HALF_PAST_TEN, to) - 2; ++x)
            EXPECT_FALSE(traced.at(static_cast<size_t>(x))) << "trace in the gap at column " << x;
    // A trace where there are readings, none where there are none.
    const bool anyTrace = std::find(traced.begin(), traced.end(), true) != traced.end();
    EXPECT_EQ(anyTrace, std::string(recording.readings) != "Messwerte: 0");
}

INSTANTIATE_TEST_SUITE_P(Recordings, EachRecording, ::testing::ValuesIn(RECORDINGS),
                         [](const ::testing::TestParamInfo<RecordingCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

}  // namespace

namespace {

// A recording that arrives through a pipe: the reading cannot end before
// the test lets it, so the window is caught reading, whatever the machine's
// speed. The rows go in from a thread of the test's own.
class PipedRecording {
public:
    PipedRecording(const std::string& path, int rows) : path_(path) {
        mkfifo(path.c_str(), 0600);
        // Read and write: opening does not wait for the window to open it too.
        fd_ = ::open(path.c_str(), O_RDWR);
        writer_ = std::thread([this, rows] {
            std::string text = std::string(RECORDING_HEADER) + "\n";
            for (int i = 0; i < rows; ++i) {
                // With its line end.
                text += recordingRow(Reading{HALF_PAST_TEN + i * milliseconds(100), ReadingState::ok, i % 1024});
            }
            for (size_t done = 0; done < text.size();) {
                const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
                if (wrote <= 0) break;
                done += static_cast<size_t>(wrote);
            }
            written_ = true;
        });
    }
    ~PipedRecording() {
        writer_.join();
        end();
    }
    // Every row is in the pipe or already read.
    bool written() const { return written_; }
    // The reader sees the end of the file.
    void end() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> written_{false};
    std::thread writer_;
};

// A long read shows its progress bar and "Abbrechen"; stopping it keeps
// the rows read so far, and says so.
// A recording of other days, 22:00 to 02:00: the axis's first label carries
// the date, and so does the first label of the next day, the others not.
TEST_F(RecordingHistoryTest, TheAxisDatesItsFirstLabelAndTheFirstOfEachDay) {
    TemporaryFolder folder("history-axis");
    const std::string path = folder.path() + "/night.csv";
    {
        std::ofstream file(path, std::ios::binary);
        file << RECORDING_HEADER << '\n';
        const auto tenAtNight = HALF_PAST_TEN + hours(11) + minutes(30);
        for (int i = 0; i <= 240; ++i) file << recordingRow(Reading{tenAtNight + minutes(i), ReadingState::ok, 500});
    }
    open(path);
    const std::vector<wxString> labels = findIn<HistoryPlot>(window_)->TimeLabels();
    ASSERT_GE(labels.size(), 3u);
    EXPECT_TRUE(labels.front().StartsWith("16.12. 2")) << labels.front();
    std::vector<wxString> dated;
    for (size_t i = 1; i < labels.size(); ++i)
        if (labels[i].Contains(".")) dated.push_back(labels[i]);
    EXPECT_EQ(dated, std::vector<wxString>{"17.12. 00:00"});
}

// The longest texts a window shows (a quantity's values with dates, the
// recalibration's message) fit at its default size and at its smallest.
TEST_F(RecordingHistoryTest, NothingIsCutAtTheDefaultOrTheSmallestSize) {
    open(std::string(HISTORY_FIXTURES) + "/quantity_recalibrated.csv");
    const auto expectNothingCut = [&](const char* size) {
        std::vector<wxControl*> controls;
        collect(window_, controls);
        for (wxControl* control : controls) {
            if (!control->IsShown() || control->GetLabel().empty()) continue;
            const wxSize needed = control->GetBestSize(), has = control->GetSize();
            const wxRect inside = window_->GetClientRect();
            const wxRect where(window_->ScreenToClient(control->GetScreenPosition()), has);
            EXPECT_GE(has.x, needed.x) << control->GetLabel() << " at the " << size << " size";
            EXPECT_GE(has.y, needed.y) << control->GetLabel() << " at the " << size << " size";
            EXPECT_TRUE(inside.Contains(where))
                << control->GetLabel() << " outside the window at the " << size << " size";
        }
    };
    expectNothingCut("default");
    window_->SetClientSize(window_->GetMinClientSize());
    waitUntil([&] { return window_->GetClientSize() == window_->GetMinClientSize(); }, 3000);
    spin(300);
    expectNothingCut("smallest");
}

TEST_F(RecordingHistoryTest, StoppingAReadKeepsTheRowsReadSoFar) {
    TemporaryFolder folder("recording-history");
    const std::string path = folder.path() + "/slow.csv";
    constexpr int ROWS = 200000;
    PipedRecording recording(path, ROWS);
    window_ = HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(path));
    window_->Show();
    ASSERT_TRUE(waitUntil([&] { return recording.written() && window_->IsShownOnScreen(); }));
    spin(300);
    ASSERT_TRUE(window_->Busy());
    wxGauge* progress = findIn<wxGauge>(window_);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_EQ(window_->Message().utf8_string(), "Lese slow.csv \xE2\x80\xA6");

    std::vector<wxButton*> buttons;
    collect(window_, buttons);
    wxButton* cancel = nullptr;
    for (wxButton* button : buttons)
        if (button->GetLabel() == "Abbrechen") cancel = button;
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->IsShown());
    wxUIActionSimulator mouse;
    mouse.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
    spin(100);
    mouse.MouseClick();
    spin(300);
    // Still waiting for more of the file: the stop is seen with the next block.
    recording.end();
    ASSERT_TRUE(waitUntil([&] { return !window_->Busy(); }));
    spin(200);
    EXPECT_EQ(window_->Message().utf8_string(), "Lesen abgebrochen nach 200000 Zeilen");
    EXPECT_EQ(labelStarting(window_, "Messwerte"), "Messwerte: 200000");
    EXPECT_FALSE(progress->IsShown());
    EXPECT_FALSE(cancel->IsShown());
}

}  // namespace
