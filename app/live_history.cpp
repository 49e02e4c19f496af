#include "live_history.h"

#include <wx/weakref.h>

#include "history_frame.h"
#include "recording_reader.h"

namespace {

const wxString HISTORY_TITLE = wxString::FromUTF8("Pegelblick \xE2\x80\x93 Verlauf");

}  // namespace

struct LiveHistory::Parts {
    std::shared_ptr<HistoryStore> store;
    wxWeakRef<HistoryFrame> window;  // cleared when the window is destroyed
};

LiveHistory::LiveHistory() : m_parts(std::make_unique<Parts>()) {}

// The window, a child of the main window, goes with it; it holds the store too.
LiveHistory::~LiveHistory() = default;

bool LiveHistory::available() {
    return true;
}

void LiveHistory::keep(const Reading& reading) {
    if (!m_parts->store) m_parts->store = std::make_shared<HistoryStore>();
    // A tick earlier than the last one (the clock set back) is refused by the store.
    if (m_parts->store->append(reading) && m_parts->window) m_parts->window->StoreChanged();
}

void LiveHistory::show(wxFrame& owner, std::function<bool()> rawUnit) {
    if (m_parts->window) {
        if (m_parts->window->IsIconized()) m_parts->window->Iconize(false);
        m_parts->window->Raise();
        return;
    }
    if (!m_parts->store) m_parts->store = std::make_shared<HistoryStore>();
    m_parts->window = new HistoryFrame(&owner, HISTORY_TITLE, m_parts->store, std::move(rawUnit));
    m_parts->window->Show();
}

void LiveHistory::unitChanged() {
    if (m_parts->window) m_parts->window->UnitChanged();
}

wxFrame* LiveHistory::window() const {
    return m_parts->window.get();
}

std::string recordingViewFault(const std::string& path) {
    return checkRecordingHeader(path).reason;
}

void showRecordingWindow(const std::string& path) {
    HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(path))->Show();
}
