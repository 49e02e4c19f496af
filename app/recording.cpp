// Recording into a file and the window's context menu: "Aufzeichnen…" starts
// a recording, "Aufzeichnung beenden" ends it and "Wert kopieren" (or Ctrl+C)
// puts the reading shown on the clipboard. While a recording is open the
// title names its file.
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "disabled_controls_menu.h"
#include "main_frame.h"

namespace {

const wxString MENU_RECORD = wxString::FromUTF8("Aufzeichnen\xE2\x80\xA6");
const wxString MENU_END_RECORDING = "Aufzeichnung beenden";
const wxString MENU_COPY_VALUE = "Wert kopieren";
const wxString TITLE_RECORDING = wxString::FromUTF8(" \xE2\x80\x93 Aufzeichnung: ");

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

void MyFrame::RecordTick(ReadingState state, int raw, float level, std::chrono::system_clock::time_point readAt) {
    if (!m_recording.isOpen()) return;
    const std::string path = m_recording.path();
    const std::string failure = m_recording.append(recordingRow(localIsoTimestamp(readAt), state, raw, level));
    if (failure.empty()) return;
    // The file was cut back to its last complete row and closed; sampling goes on.
    reportRecordingFailure(path, failure);
    ShowRecordingInTitle();
}

void MyFrame::OnContextMenu(wxContextMenuEvent& event) {
    wxMenu menu;
    menu.Append(ID_RECORD, MENU_RECORD);
    menu.Append(ID_END_RECORDING, MENU_END_RECORDING)->Enable(m_recording.isOpen());
    menu.Append(ID_COPY_VALUE, MENU_COPY_VALUE);
    // From the keyboard the event has no position: the menu opens at the pointer.
    wxPoint at = event.GetPosition();
    if (at != wxDefaultPosition) at = ScreenToClient(at);
    PopupMenu(&menu, at);
}

void MyFrame::OnRecord(wxCommandEvent&) {
    // The toolkit asks before replacing an existing file; once the user agreed,
    // the recording starts that file anew.
    wxFileDialog dialog(this, MENU_RECORD, "", "pegelblick.csv", "CSV (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = dialog.GetPath().utf8_string();
    RecordingFile file;
    const std::string failure = file.open(path);
    if (!failure.empty()) {
        reportRecordingFailure(path, failure);
        return;
    }
    BeginRecording(std::move(file));
}

void MyFrame::OnEndRecording(wxCommandEvent&) {
    EndRecording();
}

void MyFrame::OnCopyValue(wxCommandEvent&) {
    wxString value = m_valueText->GetValue();
    value.Trim(false);
    if (value.empty() || !wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(value));
    wxTheClipboard->Close();
}
