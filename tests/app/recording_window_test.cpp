// Recording from the real window against the simulated board: the rows a
// run writes, read back through a CSV reader; the title while recording; the
// context menu opened by mouse and keyboard; copying the reading.
#include <signal.h>
#include <sys/resource.h>
#include <wx/clipbrd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "context_menu.h"
#include "csv_reader.h"
#include "expected_window.h"
#include "german_locale.h"
#include "recording_file.h"
#include "recording_row.h"
#include "temporary_folder.h"
#include "window_fixture.h"
#include "x_screen.h"

namespace {

// The bytes are escaped and read as UTF-8 by name, so the text comes out the same whatever
// character set the compiler or the running locale assumes.
const wxString RECORDING_TITLE_PREFIX = wxString::FromUTF8("Pegelblick \xE2\x80\x93 Aufzeichnung: ");
const wxString MENU_RECORD = wxString::FromUTF8("Aufzeichnen\xE2\x80\xA6");
const wxString MENU_HISTORY = wxString::FromUTF8("Verlauf\xE2\x80\xA6");
// The literal is split because a hex escape takes in every hex digit that follows: written
// together, the "e" would become part of \x9F.
const wxString MENU_QUANTITY = wxString::FromUTF8(
    "Messgr\xC3\xB6\xC3\x9F"
    "e\xE2\x80\xA6");

// Milliseconds since midnight of a row's "YYYY-MM-DDTHH:MM:SS.mmm+hh:mm" time.
long millisecondsOfDay(const std::string& time) {
    // The fields are cut out by position: 2026-12-16T09:30:01.123+01:00 gives 32400000 + 1800000 +
    // 1000 + 123 = 34201123. Date and offset are ignored, so two results compare only when both
    // times fall on the same day with the same offset.
    return std::stol(time.substr(11, 2)) * 3600000 + std::stol(time.substr(14, 2)) * 60000 +
           std::stol(time.substr(17, 2)) * 1000 + std::stol(time.substr(20, 3));
}

// Gives each test a window together with its own file path in a temporary folder. No recording
// runs until a test calls beginRecording(), and rows() reads the file back from disk, so the
// checks see what was really written and not what the window holds.
class RecordingWindowTest : public WindowTest {
protected:
    // The folder is checked before the window is set up; a failure here returns early, and the
    // test body is then not run.
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty()) << "no temporary folder";
        folder = temporary.path();
        path = folder + "/messung.csv";
        WindowTest::SetUp();
    }

    // Hands an already opened file straight to the window, without the menu. open() returns an
    // empty text on success. The file is moved, so from then on the window owns it. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void beginRecording() {
        RecordingFile file;
        ASSERT_EQ(file.open(path, RECORDING_HEADER), "");
        frame->BeginRecording(std::move(file));
    }

    // The file's rows after the header, checked for a complete last line.
    std::vector<CsvRecord> rows() {
        // The file is read afresh at every call, so this also works in the middle of a recording
        // and again after it has ended.
        const CsvText csv = parseCsv(fileContents(path));
        EXPECT_TRUE(csv.wellFormed);
        EXPECT_TRUE(csv.endsWithLineEnd);
        // Without a header, records[0] and begin() + 1 below would reach past the end of an empty
        // vector.
        if (csv.records.empty()) {
            ADD_FAILURE() << "no header";
            return {};
        }
        EXPECT_EQ(csv.records[0], (CsvRecord{"time", "raw", "volts", "state"}));
        return {csv.records.begin() + 1, csv.records.end()};
    }

    // The callback makes the menu open and the keys are for the open menu. Each list here ends in
    // Escape, to leave without choosing, or Return, to choose.
    Shown throughContextMenu(const std::function<void()>& open, const std::vector<int>& keys) {
        return contextMenuShown(*frame, open, keys);
    }

    // The clipboard takes ownership of the data object, so it must not be deleted here. Every
    // successful Open() needs its Close(), or others stay locked out of the clipboard.
    void putOnClipboard(const std::string& text) {
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }

    TemporaryFolder temporary{"recording-window-test"};
    std::string folder, path;
};

TEST_F(RecordingWindowTest, EveryTickWhileSamplingWritesOneRowWithItsState) {
    // Held in an optional so that the locale can be ended in the middle of the test. German writes
    // a decimal comma, which in the volts column would split the field; the rows must show a point
    // all the same.
    std::optional<ScopedGermanLocale> german(std::in_place);  // until the rows are written
    ASSERT_TRUE(german->switched()) << "the German locale is missing";
    beginRecording();
    tick();  // sampling off: nothing
    start();
    sample(512);
    sample(1023);
    // A negative reply makes the read itself fail while the board is still plugged in, which is
    // what tells "read-error" from "no-board".
    sim.setReply(board, REQ_ADC_READ, -5);
    // Whatever the failed read prints is captured and thrown away, to keep it out of the test's
    // own output.
    testing::internal::CaptureStdout();
    tick();
    testing::internal::GetCapturedStdout();
    // The failing reply is replaced before the board is unplugged, so the next row can come only
    // from the missing board.
    sim.setReply(board, REQ_ADC_READ, 2, {0x00, 0x02});
    sim.setPlugged(board, 0);
    tick();
    sim.setPlugged(board, 1);
    stop();
    frame->m_rawRadio->SetValue(true);
    start();
    // The volts are the raw value times 3.6 / 1023: 512 gives 1.802, 1023 gives 3.600 and 65535
    // gives 230.622, with no cap at full scale.
    sample(65535);  // the volts column shows volts in either unit
    stop();
    // Sampling is off again, so this tick must add no sixth row.
    tick();
    german.reset();

    const std::vector<CsvRecord> written = rows();
    const std::vector<CsvRecord> expected = {
        {"512", "1.802", "ok"}, {"1023", "3.600", "ok"},    {"", "", "read-error"},
        {"", "", "no-board"},   {"65535", "230.622", "ok"},
    };
    ASSERT_EQ(written.size(), expected.size()) << fileContents(path);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(written[i].size(), 4u) << "row " << i;
        // The time differs from run to run, so it is left out of the comparison and only its
        // length is checked below.
        EXPECT_EQ(CsvRecord(written[i].begin() + 1, written[i].end()), expected[i]) << "row " << i;
        EXPECT_EQ(written[i][0].size(), std::string("2026-12-16T09:30:01.123+01:00").size()) << written[i][0];
    }
    EXPECT_EQ(valueText(), "        65535");
}

TEST_F(RecordingWindowTest, RowsOfTheWindowsOwnTimerComeAboutAPeriodApartInTimeOrder) {
    beginRecording();
    sim.setAdcValue(board, 300);
    // Here the window's own timer drives the sampling instead of tick(), so the gaps measured are
    // real ones.
    frame->m_timer->Start(SAMPLING_PERIOD_MS, wxTIMER_CONTINUOUS);
    start();
    // More than 21 records means the header and at least 21 rows, hence 20 gaps or more to
    // average.
    ASSERT_TRUE(waitUntil([&] { return parseCsv(fileContents(path)).records.size() > 21; }, 60000));
    frame->m_timer->Stop();
    const std::vector<CsvRecord> written = rows();
    for (size_t i = 1; i < written.size(); ++i) {
        const long gap = millisecondsOfDay(written[i][0]) - millisecondsOfDay(written[i - 1][0]);
        EXPECT_GT(gap, 0) << written[i - 1][0] << " then " << written[i][0];
        EXPECT_LT(gap, 1000) << written[i - 1][0] << " then " << written[i][0];
    }
    // The mean is the whole span divided by the number of gaps, one fewer than the rows: 21 rows
    // spanning 2100 ms give 105. A single gap may stretch to nearly a second on a busy machine,
    // but the mean is held to a narrower range.
    const double mean = double(millisecondsOfDay(written.back()[0]) - millisecondsOfDay(written.front()[0])) /
                        double(written.size() - 1);
    EXPECT_GT(mean, 90.0);
    EXPECT_LT(mean, 200.0);
}

// The file size limit falls in the middle of the third row: the row is cut
// off, the recording ends with one report, and sampling goes on.
TEST_F(RecordingWindowTest, AFailedWriteEndsTheRecordingButNotTheSampling) {
    beginRecording();
    start();
    sample(512);
    // With one row written, everything after the header is that row. Later rows of the same value
    // have the same length, which the limit below relies on.
    const size_t rowSize = fileContents(path).size() - std::string("time,raw,volts,state\n").size();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // What the program does at start; the program's own test starts it with the default action.
    const auto oldSignal = signal(SIGXFSZ, SIG_DFL);
    // The default action of SIGXFSZ kills the process, so this has to come before the limit is
    // lowered; the write then fails with an error the program can report.
    letWritesBeyondTheSizeLimitFail();
    rlimit limited = old;
    // The limit leaves room for one and a half more rows. With a 21-byte header and 43-byte rows
    // the file holds 64 bytes and the limit is 128: the second row ends at 107 and fits, the third
    // would end at 150. Only the soft limit changes, so it can be raised again afterwards.
    limited.rlim_cur = fileContents(path).size() + rowSize + rowSize / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::internal::CaptureStderr();
    sample(512);
    sample(512);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The limit holds for the whole process, so it is put back before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);

    // Comparing the full text also proves that the failure was reported only once.
    EXPECT_EQ(errors, "pegelblick: " + path + ": File too large\n");
    EXPECT_EQ(frame->GetTitle(), "Pegelblick");
    // rows() insists on a complete last line too, so nothing of the cut third row may remain in
    // the file.
    EXPECT_EQ(rows().size(), 2u) << fileContents(path);
    sample(1023);
    EXPECT_EQ(valueText(), "      3.600V") << "sampling goes on";
    EXPECT_EQ(rows().size(), 2u) << "nothing more is written";

    // The context menu keeps the failure, read-only, until the next recording starts.
    const auto openByKeyboard = [&] {
        frame->m_startButton->SetFocus();
        wxUIActionSimulator().Char(WXK_F10, wxMOD_SHIFT);
    };
    Shown shown = throughContextMenu(openByKeyboard, {WXK_ESCAPE});
    // The five usual items, a separator and the failure message.
    ASSERT_EQ(shown.items.size(), 7u);
    EXPECT_EQ(shown.items[5].first, "") << "a separator before it";
    EXPECT_EQ(shown.items[6], std::make_pair(wxString("Aufzeichnung beendet: messung.csv: File too large"), false));
    beginRecording();
    shown = throughContextMenu(openByKeyboard, {WXK_ESCAPE});
    EXPECT_EQ(shown.items.size(), 5u) << "gone once a recording starts again";
}

TEST_F(RecordingWindowTest, TheTitleNamesTheFileWhileARecordingIsOpen) {
    EXPECT_EQ(frame->GetTitle(), "Pegelblick");
    beginRecording();
    EXPECT_EQ(frame->GetTitle(), RECORDING_TITLE_PREFIX + "messung.csv");
    wxCommandEvent end(wxEVT_MENU, ID_END_RECORDING);
    // The event is handled before this call returns, so the title can be checked at once without
    // waiting.
    frame->ProcessWindowEvent(end);
    EXPECT_EQ(frame->GetTitle(), "Pegelblick");
    // Ended: further ticks write nothing.
    start();
    sample(1);
    EXPECT_TRUE(rows().empty());
}

TEST_F(RecordingWindowTest, TheContextMenuOpensByMouseAndKeyboardWithItsFiveItems) {
    // Returns an action to be run later. The window pointer is captured by value because the
    // parameter is gone by the time the action runs.
    const auto rightClickOn = [&](wxWindow* window) {
        return [&, window] {
            wxUIActionSimulator mouse;
            mouse.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
            mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        };
    };
    const auto rightClickOnChart = [&] {
        wxUIActionSimulator mouse;
        mouse.MouseMove(frame->ClientToScreen(wxPoint(CHART_LEFT + 100, CHART_TOP + 50)));
        mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    };
    const auto keys = [&](int key, int modifiers) {
        return [&, key, modifiers] {
            // Simulated keys go to whichever window has the keyboard, so the frame is raised and a
            // control focused before each key.
            frame->Raise();
            frame->m_startButton->SetFocus();
            wxUIActionSimulator keyboard;
            keyboard.Char(key, modifiers);
        };
    };
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"right click on the chart", rightClickOnChart},
        {"right click on the value box", rightClickOn(frame->m_valueText)},
        {"right click on Start", rightClickOn(frame->m_startButton)},
        {"right click on Stop, disabled", rightClickOn(frame->m_stopButton)},
        {"Shift+F10", keys(WXK_F10, wxMOD_SHIFT)},
        {"the menu key", keys(WXK_MENU, wxMOD_NONE)},
    };
    // Copying needs a reading in the box.
    struct State {
        const char* name;
        bool recording, reading;
    };
    const State states[] = {{"at start", false, false}, {"recording", true, false}, {"with a reading", true, true}};
    // The states build on one another: the recording begun in the second stays open for the third,
    // and the title check prevents a second start. Sampling is stopped before the menus open,
    // which keeps the reading in the box and Stop disabled.
    for (const State& state : states) {
        if (state.recording && frame->GetTitle() == "Pegelblick") beginRecording();
        if (state.reading) {
            start();
            sample(512);
            stop();
        }
        for (const Way& way : ways) {
            const Shown shown = throughContextMenu(way.open, {WXK_ESCAPE});
            EXPECT_EQ(shown.opened, 1) << way.name;
            const std::vector<std::pair<wxString, bool>> expected = {{MENU_RECORD, true},
                                                                     {"Aufzeichnung beenden", state.recording},
                                                                     {"Wert kopieren", state.reading},
                                                                     {MENU_HISTORY, true},
                                                                     {MENU_QUANTITY, true}};
            EXPECT_EQ(shown.items, expected) << way.name << ", " << state.name;
        }
    }
}

// From the keyboard the menu opens at the focused control, inside the window,
// however far away the pointer is; a right click opens it at the pointer.
TEST_F(RecordingWindowTest, FromTheKeyboardTheMenuOpensAtTheFocusedControlNotAtThePointer) {
    const wxRect window = frame->GetScreenRect();
    // The screen's corner farthest from the window.
    const wxSize screen = wxGetDisplaySize();
    // On each axis the side with more free space wins. With a screen 1280 wide and a window from
    // 100 to 500, 780 pixels are free on the right against 100 on the left, so x is 1279, the last
    // column on the screen.
    const wxPoint far(window.GetLeft() > screen.x - window.GetRight() ? 0 : screen.x - 1,
                      window.GetTop() > screen.y - window.GetBottom() ? 0 : screen.y - 1);
    struct Case {
        const char* name;
        wxWindow* focus;
        int key, modifiers;
    };
    const Case cases[] = {
        {"Shift+F10 on Start", frame->m_startButton, WXK_F10, wxMOD_SHIFT},
        {"the menu key on Spannung", frame->m_voltRadio, WXK_MENU, wxMOD_NONE},
        {"Shift+F10 on 10Bit-Wert", frame->m_rawRadio, WXK_F10, wxMOD_SHIFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = throughContextMenu(
            [&] {
                // The pointer moves first and the focus is set afterwards, since moving the
                // pointer can take the keyboard focus away. Each step is waited for, so the key is
                // not sent too early.
                wxUIActionSimulator().MouseMove(far);
                ASSERT_TRUE(waitUntil([&] { return wxGetMousePosition() == far; }, 3000));
                // The keyboard's focus stays with the window, as a window manager keeps it.
                ASSERT_TRUE(xFocusWindowTitled("Pegelblick"));
                c.focus->SetFocus();
                ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == c.focus; }, 3000));
                wxUIActionSimulator().Char(c.key, c.modifiers);
            },
            {WXK_ESCAPE});
        EXPECT_EQ(shown.opened, 1);
        ASSERT_EQ(shown.popups.size(), 1u) << "no menu window on the screen";
        const wxPoint corner = shown.popups[0].GetTopLeft();
        const wxRect control = c.focus->GetScreenRect();
        RecordProperty(c.name, std::to_string(corner.x) + "," + std::to_string(corner.y));
        EXPECT_TRUE(window.Contains(corner)) << "menu at " << corner.x << "," << corner.y << ", window " << window.x
                                             << "," << window.y << " " << window.width << " x " << window.height;
        // A corner inside the window is not enough: it must lie on the focused control, which
        // tells this control's menu from one opened at a fixed place.
        EXPECT_TRUE(control.Contains(corner))
            << "menu at " << corner.x << "," << corner.y << ", focused control " << control.x << "," << control.y << " "
            << control.width << " x " << control.height;
        EXPECT_EQ(wxGetMousePosition(), far) << "the pointer moved";
    }

    // A right click on the chart: the menu's corner at the pointer.
    const wxPoint pointer = frame->ClientToScreen(wxPoint(CHART_LEFT + 100, CHART_TOP + 50));
    const Shown clicked = throughContextMenu(
        [&] {
            wxUIActionSimulator mouse;
            mouse.MouseMove(pointer);
            mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        },
        {WXK_ESCAPE});
    ASSERT_EQ(clicked.popups.size(), 1u) << "no menu window on the screen";
    // A few pixels of tolerance allow for the menu's own border and placement.
    EXPECT_NEAR(clicked.popups[0].x, pointer.x, 3);
    EXPECT_NEAR(clicked.popups[0].y, pointer.y, 3);
}

TEST_F(RecordingWindowTest, EndingTheRecordingFromTheMenuDropsTheTitleMark) {
    beginRecording();
    // Down to the first item, down past it to "Aufzeichnung beenden", choose it.
    throughContextMenu(
        [&] {
            frame->m_startButton->SetFocus();
            wxUIActionSimulator().Char(WXK_F10, wxMOD_SHIFT);
        },
        {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    // The title is polled because the chosen command may take effect only after the menu has
    // closed.
    EXPECT_TRUE(waitUntil([&] { return frame->GetTitle() == "Pegelblick"; }, 5000)) << frame->GetTitle();
}

TEST_F(RecordingWindowTest, CopyingPutsTheReadingWithoutItsBlanksOnTheClipboard) {
    // A known text goes in first, so that "nothing was copied" can be told from an empty
    // clipboard.
    putOnClipboard("before");
    frame->m_startButton->SetFocus();
    wxUIActionSimulator().Char('c', wxMOD_CONTROL);
    // There is no event to wait for when nothing should happen, so the window gets a fixed time in
    // which a wrong copy would show up.
    spin(300);
    EXPECT_EQ(clipboardText(), "before") << "an empty box copies nothing";

    start();
    sim.setPlugged(board, 0);
    tick();
    // The box now holds text, but a message and not a reading, so the copy item must stay disabled
    // just as with an empty box.
    ASSERT_EQ(valueText(), NOT_FOUND_MESSAGE);
    frame->m_stopButton->SetFocus();
    wxUIActionSimulator().Char('c', wxMOD_CONTROL);
    spin(300);
    EXPECT_EQ(clipboardText(), "before") << "the not-found message copies nothing";
    const Shown notFound = throughContextMenu(
        [&] {
            frame->m_stopButton->SetFocus();
            wxUIActionSimulator().Char(WXK_MENU);
        },
        {WXK_ESCAPE});
    ASSERT_EQ(notFound.items.size(), 5u);
    EXPECT_EQ(notFound.items[2], std::make_pair(wxString("Wert kopieren"), false));

    sim.setPlugged(board, 1);
    sample(512);
    frame->m_stopButton->SetFocus();
    wxUIActionSimulator().Char('c', wxMOD_CONTROL);
    // The padding blanks are dropped but the unit stays.
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "1.802V"; }, 5000)) << clipboardText();

    stop();
    frame->m_rawRadio->SetValue(true);
    start();
    sample(512);
    // "Wert kopieren" comes before "Verlauf…" and "Messgröße…": up from the menu's end.
    throughContextMenu(
        [&] {
            frame->m_stopButton->SetFocus();
            wxUIActionSimulator().Char(WXK_MENU);
        },
        {WXK_UP, WXK_UP, WXK_UP, WXK_RETURN});
    // In raw mode the reading has no unit, so only the digits are copied.
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "512"; }, 5000)) << clipboardText();
}

}  // namespace
