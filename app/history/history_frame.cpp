#include "history_frame.h"

#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/tglbtn.h>
#include <wx/wrapsizer.h>

#include <algorithm>

#include "accessibility.h"
#include "background_work.h"
#include "history_plot.h"
#include "history_texts.h"
#include "recording_reader.h"
#include "xlsx_export.h"

using namespace std::chrono;

namespace {

const wxSize DEFAULT_SIZE(800, 520);
const wxSize SMALLEST_SIZE(420, 440);
constexpr int BORDER = 6;

// Each key press zooms by this factor, and pans by this part of the span.
constexpr double ZOOM_STEP = 2.0;
constexpr double PAN_STEP = 0.25;

const wxString RUN_TITLE = wxString::FromUTF8("Pegelblick – Verlauf");
const wxString LIVE = "Live";
const wxString FIT_VALUES = "Y anpassen";
const wxString GO_TO = wxString::FromUTF8("Gehe zu…");
const wxString GO_TO_TITLE = "Gehe zu";
const wxString GO_TO_PROMPT = "Datum und Uhrzeit (TT.MM.JJJJ HH:MM:SS):";
const wxString NO_SUCH_TIME = wxString::FromUTF8("Keine Zeit: ");
// What "Gehe zu…" takes, the fullest first; a time alone is on the day shown.
const char* const DATE_TIME_FORMATS[] = {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y"};
const char* const TIME_FORMATS[] = {"%H:%M:%S", "%H:%M"};
const wxString OPEN = wxString::FromUTF8("Öffnen…");
const wxString EXPORT = wxString::FromUTF8("Exportieren…");
const wxString CANCEL = "Abbrechen";
// For a screen reader: the plot, whose name tells the reading at the cursor
// too, and the progress bar of a reading or export.
const wxString PLOT_NAME = "Verlaufsdiagramm";
const wxString PROGRESS_NAME = "Fortschritt";

// Put around a file's name while the work runs.
const wxString READING_FILE = "Lese ";
const wxString EXPORTING_TO = "Exportiere nach ";
const wxString WORK_RUNS = wxString::FromUTF8(" …");

const wxString EXPORT_CANCELLED = "Export abgebrochen";
const wxString EXPORTED = "Exportiert: ";
const wxString EXPORT_FAILED = "Export fehlgeschlagen: ";
const wxString NOT_A_RECORDING = " ist keine Aufzeichnung von Pegelblick.";
const wxString CANNOT_BE_READ = " kann nicht gelesen werden: ";

const wxString OPEN_TITLE = wxString::FromUTF8("Aufzeichnung öffnen");
const wxString OPEN_WILDCARD = "Aufzeichnungen (*.csv)|*.csv|Alle Dateien|*";

const wxString EXPORT_SHOWN_CHOICE = wxString::FromUTF8("Sichtbaren Zeitraum exportieren…");
const wxString EXPORT_ALL_CHOICE = wxString::FromUTF8("Alles exportieren…");
const wxString EXPORT_TITLE = "Exportieren";
const wxString EXPORT_NAME_OF_RUN = "Pegelblick-Verlauf";
const wxString WORKBOOK_EXTENSION = "xlsx";
const wxString WORKBOOK_WILDCARD = "Excel-Arbeitsmappen (*.xlsx)|*.xlsx";
const wxString NOT_EXPORTED = "Nicht exportiert: ";
const wxString EXISTS_ALREADY = " gibt es schon";

constexpr int PROGRESS_STEPS = 1000;
// How often the progress bar is brought up to date and the end looked for.
constexpr int WORK_POLL_MS = 50;
// New readings change the texts of a live view at most this often.
constexpr long long LIVE_TEXTS_MS = 1000;

// Sets a label only when its text changes, so that a screen reader hears of
// real changes only, not of every tick.
bool showText(wxStaticText& label, const wxString& text) {
    if (label.GetLabel() == text) return false;
    label.SetLabel(text);
    return true;
}

}  // namespace

HistoryFrame::HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<const HistoryStore> store,
                           std::function<HistoryUnit()> unit)
    : wxFrame(parent, wxID_ANY, title), m_store(std::move(store)), m_unit(std::move(unit)) {
    BuildWindow();
}

HistoryFrame::HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<HistoryStore> fileStore)
    : wxFrame(parent, wxID_ANY, title),
      m_store(fileStore),
      m_fileStore(fileStore),
      m_unit([this] { return m_fileUnit; }) {
    BuildWindow();
    // A recording has no "now" to follow.
    m_liveButton->Hide();
}

// Waits for a reading or export, asked to stop first: it stops within
// milliseconds, and an unfinished workbook is removed.
HistoryFrame::~HistoryFrame() = default;

wxString HistoryFrame::RunTitle() {
    return RUN_TITLE;
}

HistoryFrame* HistoryFrame::OpenRecording(wxWindow* parent, const wxString& path) {
    const wxString title = RunTitle() + ": " + wxFileName(path).GetFullName();
    auto* frame = new HistoryFrame(parent, title, std::make_shared<HistoryStore>());
    frame->StartReading(path);
    return frame;
}

void HistoryFrame::BuildWindow() {
    // On a panel, so that Tab moves among the controls on every port.
    auto* panel = new wxPanel(this);
    m_plot = new HistoryPlot(
        panel, *m_store, [this] { return Visible(); }, [this] { return m_unit(); });
    m_liveButton = new wxToggleButton(panel, wxID_ANY, LIVE);
    m_liveButton->SetValue(m_view.live());
    m_fitBox = new wxCheckBox(panel, wxID_ANY, FIT_VALUES);
    m_goToButton = new wxButton(panel, wxID_ANY, GO_TO);
    m_spanText = new wxStaticText(panel, wxID_ANY, "");
    m_minimumText = new wxStaticText(panel, wxID_ANY, "");
    m_maximumText = new wxStaticText(panel, wxID_ANY, "");
    m_meanText = new wxStaticText(panel, wxID_ANY, "");
    m_readingsText = new wxStaticText(panel, wxID_ANY, "");
    m_missingText = new wxStaticText(panel, wxID_ANY, "");
    m_pointText = new wxStaticText(panel, wxID_ANY, "");
    m_openButton = new wxButton(panel, wxID_ANY, OPEN);
    m_exportButton = new wxButton(panel, wxID_ANY, EXPORT);
    m_progress = new wxGauge(panel, wxID_ANY, PROGRESS_STEPS);
    m_cancelButton = new wxButton(panel, wxID_ANY, CANCEL);
    m_messageText = new wxStaticText(panel, wxID_ANY, "");
    setAccessibleName(*m_plot, PLOT_NAME);
    setAccessibleName(*m_progress, PROGRESS_NAME);

    const int border = FromDIP(BORDER);
    // The texts flow onto further lines where the window is narrow, so that
    // none is cut: dates and a quantity's values make them long.
    auto* controls = new wxWrapSizer(wxHORIZONTAL);
    controls->Add(m_liveButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxBOTTOM, border);
    controls->Add(m_fitBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, border);
    controls->Add(m_goToButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, border);
    controls->Add(m_spanText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxBOTTOM, border);

    auto* statistics = new wxWrapSizer(wxHORIZONTAL);
    for (wxStaticText* text : {m_minimumText, m_maximumText, m_meanText, m_readingsText, m_missingText})
        statistics->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4 * border);

    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(m_openButton, 0, wxALIGN_CENTER_VERTICAL);
    files->Add(m_exportButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border);
    files->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 2 * border);
    files->Add(m_cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border);
    m_progress->Hide();
    m_cancelButton->Hide();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_plot, 1, wxEXPAND | wxALL, border);
    column->Add(controls, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(statistics, 0, wxEXPAND | wxALL, border);
    column->Add(m_pointText, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    column->Add(m_messageText, 0, wxEXPAND | wxALL, border);
    panel->SetSizer(column);

    SetMinClientSize(FromDIP(SMALLEST_SIZE));
    SetClientSize(DefaultClientSize());

    m_liveButton->Bind(wxEVT_TOGGLEBUTTON, &HistoryFrame::OnLive, this);
    m_fitBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_plot->SetFitted(event.IsChecked()); });
    m_goToButton->Bind(wxEVT_BUTTON, &HistoryFrame::OnGoTo, this);
    m_openButton->Bind(wxEVT_BUTTON, &HistoryFrame::OnOpen, this);
    m_exportButton->Bind(wxEVT_BUTTON, &HistoryFrame::OnExport, this);
    m_cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_work) return;
        m_work->cancel();
        // Taken: a job in a phase that looks at it only at its end shows so.
        m_cancelButton->Disable();
    });
    m_workTimer.Bind(wxEVT_TIMER, &HistoryFrame::OnWorkTimer, this);
    m_textsTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateTexts(); });
    m_plot->SetMouseActions({
        [this](double factor, double anchor) {
            m_view.zoomAround(factor, anchor, DataStretch());
            ViewChanged();
        },
        [this](double fraction) {
            m_view.pan(fraction, DataStretch());
            ViewChanged();
        },
        [this](system_clock::time_point time) { PointAt(time); },
    });
    Bind(wxEVT_CHAR_HOOK, &HistoryFrame::OnKey, this);
    UpdateTexts();
    m_plot->SetFocus();
}

wxSize HistoryFrame::DefaultClientSize() const {
    // On a small screen at a large scale the default size would not fit:
    // then nine tenths of the screen the window opens on.
    const int screen = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    const wxSize room = wxDisplay(screen == wxNOT_FOUND ? 0u : unsigned(screen)).GetClientArea().GetSize() * 9 / 10;
    wxSize size = FromDIP(DEFAULT_SIZE);
    size.DecTo(room);
    return size;
}

TimeStretch HistoryFrame::DataStretch() const {
    const auto first = m_store->firstTime(), last = m_store->lastTime();
    if (!first || !last) {
        const auto now = time_point_cast<milliseconds>(system_clock::now());
        return {now, now};
    }
    // The newest tick stands for its whole period.
    return {*first, *last + m_store->samplingPeriod()};
}

TimeStretch HistoryFrame::Visible() const {
    return m_view.visible(DataStretch());
}

void HistoryFrame::StoreChanged() {
    if (!m_view.live()) return;
    m_plot->Refresh();
    const wxLongLong now = wxGetLocalTimeMillis();
    const long long since = (now - m_textsShownAt).GetValue();
    if (since >= LIVE_TEXTS_MS) {
        UpdateTexts();
    } else if (!m_textsTimer.IsRunning()) {
        m_textsTimer.StartOnce(int(LIVE_TEXTS_MS - since));
    }
}

void HistoryFrame::UnitChanged() {
    ViewChanged();
}

void HistoryFrame::ViewChanged() {
    // Keys, the mouse and the button all change whether the view follows.
    if (m_liveButton->GetValue() != m_view.live()) m_liveButton->SetValue(m_view.live());
    m_plot->Refresh();
    UpdateTexts();
}

void HistoryFrame::UpdateTexts() {
    m_textsTimer.Stop();
    m_textsShownAt = wxGetLocalTimeMillis();
    const TimeStretch shown = Visible();
    const HistoryUnit unit = m_unit();
    const HistoryStatisticsTexts texts =
        statisticsTexts(shownStatistics(*m_store, shown.from, shown.to, unit), shown, unit);
    bool changed = showText(*m_spanText, spanText(shown));
    changed |= showText(*m_minimumText, texts.minimum);
    changed |= showText(*m_maximumText, texts.maximum);
    changed |= showText(*m_meanText, texts.mean);
    changed |= showText(*m_readingsText, texts.readings);
    changed |= showText(*m_missingText, texts.missing);
    if (showText(*m_pointText, pointText(m_point, unit, needsDate(shown)))) {
        changed = true;
        // The plot's name carries the reading at the cursor, so that a screen
        // reader tells it as the cursor moves.
        setAccessibleName(*m_plot, m_point ? PLOT_NAME + ", " + m_pointText->GetLabel() : PLOT_NAME);
    }
    if (changed) m_spanText->GetParent()->Layout();
}

void HistoryFrame::OnKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Closes this window only: unhandled, the key would go on to the main
    // window's shortcuts, whose Ctrl+W ends the program.
    if ((key == 'W' && event.GetModifiers() == wxMOD_CONTROL) ||
        (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)) {
        Close();
        return;
    }
    if (key == 'G' && event.GetModifiers() == wxMOD_CONTROL) {
        wxCommandEvent goTo;
        OnGoTo(goTo);
        return;
    }
    if (event.GetModifiers() & ~wxMOD_SHIFT) {
        event.Skip();
        return;
    }
    const TimeStretch data = DataStretch();
    switch (key) {
        case '+':
        case '=':  // where + needs Shift
        case WXK_ADD:
        case WXK_NUMPAD_ADD:
            m_view.zoom(1 / ZOOM_STEP, data);
            break;
        case '-':
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT:
            m_view.zoom(ZOOM_STEP, data);
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            m_view.pan(-PAN_STEP, data);
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            m_view.pan(PAN_STEP, data);
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            m_view.showAll();
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            m_view.follow(data);
            break;
        case ',':
            MoveCursor(-1);
            return;
        case '.':
            MoveCursor(+1);
            return;
        default:
            event.Skip();
            return;
    }
    ViewChanged();
}

void HistoryFrame::OnLive(wxCommandEvent& event) {
    if (event.IsChecked())
        m_view.follow(DataStretch());
    else
        m_view.hold(DataStretch());
    ViewChanged();
}

void HistoryFrame::OnGoTo(wxCommandEvent&) {
    const TimeStretch shown = Visible();
    const wxString now = wallClockText(shown.from + (shown.to - shown.from) / 2, true, false);
    // A dialog of our own: the Windows build leaves the toolkit's text entry dialog out.
    wxDialog dialog(this, wxID_ANY, GO_TO_TITLE);
    auto* field = new wxTextCtrl(&dialog, wxID_ANY, now);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int border = FromDIP(BORDER);
    column->Add(new wxStaticText(&dialog, wxID_ANY, GO_TO_PROMPT), 0, wxALL, border);
    column->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);
    dialog.SetSizerAndFit(column);
    field->SetFocus();
    field->SelectAll();
    if (dialog.ShowModal() == wxID_OK) GoTo(field->GetValue());
}

bool HistoryFrame::GoTo(const wxString& when) {
    const wxString text = when.Strip(wxString::both);
    wxDateTime time;
    wxString::const_iterator end;
    bool found = false;
    for (const char* format : DATE_TIME_FORMATS)
        if (!found && time.ParseFormat(text, format, &end) && end == text.end()) found = true;
    // A time alone: on the day in the middle of the view.
    const TimeStretch shown = Visible();
    const wxDateTime day =
        wxDateTime(
            wxLongLong(
                duration_cast<milliseconds>((shown.from + (shown.to - shown.from) / 2).time_since_epoch()).count()))
            .GetDateOnly();
    for (const char* format : TIME_FORMATS)
        if (!found && time.ParseFormat(text, format, day, &end) && end == text.end()) found = true;
    if (!found || !time.IsValid()) {
        ShowNotice(NO_SUCH_TIME + text);
        return false;
    }
    const system_clock::time_point moment(milliseconds(time.GetValue().GetValue()));
    m_view.centre(moment, DataStretch());
    ViewChanged();
    PointAt(moment);
    return true;
}

void HistoryFrame::PointAt(system_clock::time_point time) {
    m_point = m_store->nearest(time);
    m_plot->SetMark(m_point ? std::optional(m_point->time) : std::nullopt);
    UpdateTexts();
}

void HistoryFrame::KeepInView(system_clock::time_point time) {
    const TimeStretch shown = Visible();
    const double span = duration<double>(shown.to - shown.from).count();
    if (span <= 0 || (time >= shown.from && time < shown.to)) return;
    // The view moves on with the cursor, which then stands a tenth of the
    // span inside the edge it crossed.
    const double beyond = duration<double>(time < shown.from ? time - shown.from : time - shown.to).count() / span;
    m_view.pan(beyond + (beyond < 0 ? -0.1 : 0.1), DataStretch());
    ViewChanged();
}

void HistoryFrame::MoveCursor(int direction) {
    if (m_store->empty()) return;
    const TimeStretch shown = Visible();
    // The first press starts at the newest reading shown.
    if (!m_point || m_point->time < shown.from || m_point->time >= shown.to) {
        PointAt(shown.to - milliseconds(1));
        return;
    }
    // The next reading in that direction: further steps where sampling had
    // stopped, doubling, so that a long gap is crossed in a few looks.
    const system_clock::time_point from = m_point->time;
    milliseconds step = std::max(m_point->span, m_store->samplingPeriod());
    for (int look = 0; look < 64; ++look, step *= 2) {
        const std::optional<HistoryPoint> next = m_store->nearest(from + direction * step);
        if (!next) return;
        if (direction < 0 ? next->time < from : next->time > from) {
            KeepInView(next->time);
            PointAt(next->time);
            return;
        }
        if (direction < 0 ? from + direction * step < *m_store->firstTime()
                          : from + direction * step > *m_store->lastTime())
            return;
    }
}

struct HistoryFrame::RecordingRead {
    HistoryStore store;
    RecordingReadResult result;
};

void HistoryFrame::StartReading(const wxString& path) {
    m_fileName = wxFileName(path).GetFullName();
    auto reading = std::make_shared<RecordingRead>();
    m_work = std::make_unique<BackgroundWork>(
        [reading, file = path.utf8_string()](const auto& progress, const std::atomic<bool>& cancel) {
            reading->result = readRecording(file, reading->store, progress, &cancel);
        });
    m_workEnded = [this, reading]() { ReadingEnded(*reading); };
    ShowWork(READING_FILE + m_fileName + WORK_RUNS);
}

void HistoryFrame::StartExport(const wxString& path, bool everything) {
    if (m_work) return;
    // A recording's store no longer changes; this run's goes on taking
    // ticks, so the export works on a copy of it.
    std::shared_ptr<const HistoryStore> store = m_fileStore ? m_store : std::make_shared<HistoryStore>(*m_store);
    const TimeStretch shown = Visible();
    auto failure = std::make_shared<std::string>();
    m_work = std::make_unique<BackgroundWork>(
        [store, failure, everything, shown, file = path.utf8_string(), quantity = m_unit().quantity](
            const auto& progress, const std::atomic<bool>& cancel) {
            XlsxExportOptions options;
            options.quantity = quantity;
            options.progress = progress;
            options.cancel = &cancel;
            *failure = everything ? exportXlsx(*store, file, options)
                                  : exportXlsx(*store, file, shown.from, shown.to, options);
        });
    const wxString name = wxFileName(path).GetFullName();
    // What the export did decides the message, not whether a cancel was
    // asked: one that came too late to stop it leaves a finished export.
    m_workEnded = [this, failure, name]() {
        if (*failure == XLSX_EXPORT_CANCELLED)
            WorkEnded(EXPORT_CANCELLED);
        else if (failure->empty())
            WorkEnded(EXPORTED + name);
        else
            WorkEnded(EXPORT_FAILED + name + ": " + wxString::FromUTF8(*failure));
    };
    ShowWork(EXPORTING_TO + name + WORK_RUNS);
}

double HistoryFrame::WorkProgress() const {
    return m_work ? m_work->progress() : 1.0;
}

void HistoryFrame::ShowWork(const wxString& what) {
    m_progress->SetValue(0);
    m_progress->Show();
    m_cancelButton->Show();
    m_exportButton->Disable();
    m_messageText->SetLabel(what);
    m_messageText->GetParent()->Layout();
    m_workTimer.Start(WORK_POLL_MS);
}

void HistoryFrame::OnWorkTimer(wxTimerEvent&) {
    if (!m_work->finished()) {
        // A recording still being written grows while it is read.
        const double progress = m_work->progress();
        if (progress < 0)
            m_progress->Pulse();  // under way, with no fraction to tell
        else
            m_progress->SetValue(static_cast<int>(std::min(progress, 1.0) * PROGRESS_STEPS));
        return;
    }
    m_workTimer.Stop();
    m_work.reset();  // the thread has ended: joined at once
    const auto ended = std::move(m_workEnded);
    ended();
}

void HistoryFrame::ReadingEnded(RecordingRead& reading) {
    const RecordingReadResult& result = reading.result;
    wxString message;
    switch (result.status) {
        case RecordingReadResult::Status::read:
        case RecordingReadResult::Status::cancelled:
            *m_fileStore = std::move(reading.store);
            if (result.quantity) m_fileUnit = HistoryUnit::of(*result.quantity);
            m_view.showAll();
            message =
                readingEndText(result.status == RecordingReadResult::Status::cancelled, result.rows, result.skipped);
            if (result.disagreeing > 0) {
                if (!message.empty()) message += ", ";
                message += quantityDisagreementText(result.disagreeing);
            }
            break;
        case RecordingReadResult::Status::notARecording:
            message = m_fileName + NOT_A_RECORDING;
            break;
        case RecordingReadResult::Status::unreadable:
            message = m_fileName + CANNOT_BE_READ + wxString::FromUTF8(result.reason);
            break;
    }
    WorkEnded(message);
    ViewChanged();
}

void HistoryFrame::ShowNotice(const wxString& text) {
    if (m_work || m_messageText->GetLabel() == text) return;
    m_messageText->SetLabel(text);
    m_messageText->GetParent()->Layout();
}

void HistoryFrame::WorkEnded(const wxString& message) {
    m_progress->Hide();
    m_cancelButton->Hide();
    m_cancelButton->Enable();
    m_exportButton->Enable();
    m_messageText->SetLabel(message);
    m_messageText->GetParent()->Layout();
}

void HistoryFrame::OnOpen(wxCommandEvent&) {
    wxFileDialog dialog(this, OPEN_TITLE, "", "", OPEN_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // Beside this window: with the main window it belongs to, or on its own.
    HistoryFrame::OpenRecording(GetParent(), dialog.GetPath())->Show();
}

void HistoryFrame::OnExport(wxCommandEvent&) {
    enum { EXPORT_SHOWN = wxID_HIGHEST + 1, EXPORT_ALL };
    wxMenu choice;
    choice.Append(EXPORT_SHOWN, EXPORT_SHOWN_CHOICE);
    choice.Append(EXPORT_ALL, EXPORT_ALL_CHOICE);
    const int chosen = m_exportButton->GetPopupMenuSelectionFromUser(choice, 0, m_exportButton->GetSize().y);
    if (chosen != EXPORT_SHOWN && chosen != EXPORT_ALL) return;
    const wxString name =
        (m_fileStore ? wxFileName(m_fileName).GetName() : EXPORT_NAME_OF_RUN) + "." + WORKBOOK_EXTENSION;
    wxFileDialog dialog(this, EXPORT_TITLE, "", name, WORKBOOK_WILDCARD, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    wxFileName path(dialog.GetPath());
    // The dialog asked before replacing the name chosen, not one with the
    // extension added to it.
    if (!path.HasExt()) {
        path.SetExt(WORKBOOK_EXTENSION);
        if (path.FileExists()) {
            WorkEnded(NOT_EXPORTED + path.GetFullName() + EXISTS_ALREADY);
            return;
        }
    }
    StartExport(path.GetFullPath(), chosen == EXPORT_ALL);
}
