// Recording into a file and the window's context menu: "Aufzeichnen…" starts
// a recording, "Aufzeichnung beenden" ends it and "Wert kopieren" (or Ctrl+C)
// puts the reading shown on the clipboard. While a recording is open the
// title names its file; a recording that fails is reported on standard
// error, by the desktop's notification and in the context menu.
#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "disabled_controls_menu.h"
#include "main_frame.h"
#include "value_text.h"

namespace {

const wxString MENU_RECORD = wxString::FromUTF8("Aufzeichnen\xE2\x80\xA6");
const wxString MENU_END_RECORDING = "Aufzeichnung beenden";
const wxString MENU_COPY_VALUE = "Wert kopieren";
const wxString MENU_HISTORY = wxString::FromUTF8("Verlauf\xE2\x80\xA6");
const wxString MENU_QUANTITY = wxString::FromUTF8("Messgröße…");
const wxString MENU_PUBLISHING_CONNECTED = "MQTT: verbunden mit ";
const wxString MENU_PUBLISHING_DISCONNECTED = "MQTT: getrennt";
const wxString TITLE_SEPARATOR = wxString::FromUTF8(" \xE2\x80\x93 ");
const wxString TITLE_RECORDING = TITLE_SEPARATOR + "Aufzeichnung: ";

const wxString RECORDING_EXTENSION = "csv";
const wxString RECORDING_WILDCARD = "CSV (*.csv)|*.csv";

const wxString CONTINUE_TITLE = "Aufzeichnung fortsetzen";
const wxString CONTINUE_QUESTION = wxString::FromUTF8(
    "\xE2\x80\x9E%s\xE2\x80\x9C ist eine Aufzeichnung von Pegelblick.\n"
    "Die neuen Zeilen werden an ihr Ende angeh\xC3\xA4ngt; was sie enth\xC3\xA4lt, bleibt erhalten.");
const wxString CONTINUE = "Fortsetzen";
const wxString CHOOSE_ANOTHER = wxString::FromUTF8("Andere Datei w\xC3\xA4hlen");

const wxString RECORDING_ENDED = "Aufzeichnung beendet";
const wxString RECORDING_NOT_STARTED = "Aufzeichnung nicht begonnen";

// The folder a file dialog opens in before anything was recorded in this run.
wxString documentsFolder() {
    return wxStandardPaths::Get().GetDocumentsDir();
}

// A name with today's date, such as pegelblick-2026-12-16.csv.
wxString proposedFileName() {
    return wxDateTime::Now().Format("pegelblick-%Y-%m-%d.") + RECORDING_EXTENSION;
}

}  // namespace

void MyFrame::InitRecording() {
    m_plainTitle = GetTitle();
    // Bound here rather than in the event table, so that recording stays in this file.
    Bind(wxEVT_CONTEXT_MENU, &MyFrame::OnContextMenu, this);
    Bind(wxEVT_MENU, &MyFrame::OnRecord, this, ID_RECORD);
    Bind(wxEVT_MENU, &MyFrame::OnEndRecording, this, ID_END_RECORDING);
    Bind(wxEVT_MENU, &MyFrame::OnCopyValue, this, ID_COPY_VALUE);
    openContextMenuOnDisabledControls(*this);
}

void MyFrame::BeginRecording(RecordingFile&& file) {
    m_recording = std::move(file);
    wxFileName path(wxString::FromUTF8(m_recording.path()));
    path.MakeAbsolute();
    m_recordingFolder = path.GetPath();
    m_lastRecordingFailure.clear();
    ShowRecordingInTitle();
}

void MyFrame::EndRecording() {
    m_recording.close();
    ShowRecordingInTitle();
}

void MyFrame::ShowRecordingInTitle() {
    wxString title = m_plainTitle;
    if (m_recording.isOpen())
        title += TITLE_RECORDING + wxFileName(wxString::FromUTF8(m_recording.path())).GetFullName();
    if (GetTitle() != title) SetTitle(title);
}

// Where the user looks: the line on standard error for whoever started the
// program from a terminal or a service, the desktop's notification for
// whoever looks elsewhere, and a line in the context menu until the next
// recording starts.
void MyFrame::ReportRecordingFailure(const wxString& what, const std::string& path, const std::string& reason) {
    reportRecordingFailure(path, reason);
    const wxString file = wxString::FromUTF8(path);
    const wxString why = wxString::FromUTF8(reason);
    m_lastRecordingFailure = what + ": " + wxFileName(file).GetFullName() + ": " + why;
    m_notifications.showError(what, file + ": " + why);
}

void MyFrame::BeginPublishing(ReadingPublisher* publisher) {
    m_publisher = publisher;
}

void MyFrame::KeepTick(const Reading& reading) {
    RecordTick(reading);
    m_history.keep(reading);
    if (m_publisher) m_publisher->hand(reading);
}

void MyFrame::RecordTick(const Reading& reading) {
    if (!m_recording.isOpen()) return;
    const std::string path = m_recording.path();
    const std::string failure = m_recording.append(recordingRow(reading, m_quantity));
    if (failure.empty()) return;
    // The file was cut back to its last complete row and closed; sampling goes on.
    ShowRecordingInTitle();
    ReportRecordingFailure(RECORDING_ENDED, path, failure);
}

void MyFrame::OnContextMenu(wxContextMenuEvent& event) {
    wxMenu menu;
    menu.Append(ID_RECORD, MENU_RECORD);
    menu.Append(ID_END_RECORDING, MENU_END_RECORDING)->Enable(m_recording.isOpen());
    menu.Append(ID_COPY_VALUE, MENU_COPY_VALUE)->Enable(ShowsReading());
    menu.Append(ID_HISTORY, MENU_HISTORY);
    menu.Append(ID_QUANTITY, MENU_QUANTITY);
    if (!m_lastRecordingFailure.empty()) {
        menu.AppendSeparator();
        menu.Append(ID_LAST_RECORDING_FAILURE, m_lastRecordingFailure)->Enable(false);
    }
    if (m_publisher) {
        menu.AppendSeparator();
        const wxString state = m_publisher->connected()
                                   ? MENU_PUBLISHING_CONNECTED + wxString::FromUTF8(m_publisher->settings().host)
                                   : MENU_PUBLISHING_DISCONNECTED;
        menu.Append(ID_PUBLISHING_STATE, state)->Enable(false);
    }
    // Given on the screen: at the pointer for a click, at the focused control from the keyboard.
    wxPoint at = event.GetPosition();
    if (at != wxDefaultPosition) at = ScreenToClient(at);
    PopupMenu(&menu, at);
}

bool MyFrame::AgreesToContinue(const wxString& name) {
    wxMessageDialog question(this, wxString::Format(CONTINUE_QUESTION, name), CONTINUE_TITLE,
                             wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
    question.SetYesNoLabels(CONTINUE, CHOOSE_ANOTHER);
    return question.ShowModal() == wxID_YES;
}

// The file is chosen in the toolkit's save dialog, which is not asked to
// confirm replacing a file: nothing is ever replaced. An earlier recording
// is continued once the user agrees, else the dialog comes back; any other
// file is refused, and the dialog comes back saying why.
void MyFrame::OnRecord(wxCommandEvent&) {
    wxString folder = m_recordingFolder.empty() ? documentsFolder() : m_recordingFolder;
    wxString name = proposedFileName();
    wxString title = MENU_RECORD;
    for (;;) {
        wxFileDialog dialog(this, title, folder, name, RECORDING_WILDCARD, wxFD_SAVE);
        if (dialog.ShowModal() != wxID_OK) return;
        wxFileName chosen(dialog.GetPath());
        if (!chosen.HasExt()) chosen.SetExt(RECORDING_EXTENSION);
        folder = chosen.GetPath();
        name = chosen.GetFullName();
        const std::string path = chosen.GetFullPath().utf8_string();
        // Asked while the file is held, so that nothing can change it between
        // the question and the first row.
        bool declined = false;
        RecordingFile file;
        const std::string failure = file.open(path, recordingHeader(m_quantity), [&] {
            declined = !AgreesToContinue(name);
            return !declined;
        });
        if (file.isOpen()) {
            BeginRecording(std::move(file));
            return;
        }
        if (declined) {
            title = MENU_RECORD;
            continue;
        }
        ReportRecordingFailure(RECORDING_NOT_STARTED, path, failure);
        title = MENU_RECORD + TITLE_SEPARATOR + m_lastRecordingFailure;
    }
}

void MyFrame::OnEndRecording(wxCommandEvent&) {
    EndRecording();
}

// A reading, not the not-found message nor an empty box.
bool MyFrame::ShowsReading() const {
    const wxString shown = m_valueText->GetValue();
    return !wxString(shown).Trim(false).empty() && shown != VALUE_BOARD_NOT_FOUND;
}

void MyFrame::OnCopyValue(wxCommandEvent&) {
    if (!ShowsReading() || !wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString(m_valueText->GetValue()).Trim(false)));
    wxTheClipboard->Close();
}
