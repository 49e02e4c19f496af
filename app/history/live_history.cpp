#include "live_history.h"

#include <wx/weakref.h>

#include "history_frame.h"

namespace {

// "Uhr zurückgestellt: 3 Takte nicht im Verlauf"
const wxString CLOCK_SET_BACK = wxString::FromUTF8("Uhr zurückgestellt: ");
const wxString ONE_TICK = " Takt";
const wxString TICKS = " Takte";
const wxString NOT_IN_HISTORY = " nicht im Verlauf";

}  // namespace

struct LiveHistory::Parts {
    std::shared_ptr<HistoryStore> store;
    wxWeakRef<HistoryFrame> window;  // cleared when the window is destroyed
    long long refused = 0;           // ticks older than the newest kept: the clock went back

    void tellRefused() {
        if (window && refused > 0)
            window->ShowNotice(CLOCK_SET_BACK + wxString::Format("%lld", refused) + (refused == 1 ? ONE_TICK : TICKS) +
                               NOT_IN_HISTORY);
    }
};

LiveHistory::LiveHistory() : m_parts(std::make_unique<Parts>()) {}

// The window, a child of the main window, goes with it; it holds the store too.
LiveHistory::~LiveHistory() = default;

void LiveHistory::keep(const Reading& reading) {
    if (!m_parts->store) m_parts->store = std::make_shared<HistoryStore>();
    // A tick earlier than the last one (the clock set back) is refused by
    // the store until the clock has caught up; the window says how many.
    if (!m_parts->store->append(reading)) {
        ++m_parts->refused;
        m_parts->tellRefused();
        return;
    }
    if (m_parts->window) m_parts->window->StoreChanged();
}

void LiveHistory::show(wxFrame& owner, std::function<HistoryUnit()> unit) {
    if (m_parts->window) {
        if (m_parts->window->IsIconized()) m_parts->window->Iconize(false);
        m_parts->window->Raise();
        return;
    }
    if (!m_parts->store) m_parts->store = std::make_shared<HistoryStore>();
    m_parts->window = new HistoryFrame(&owner, HistoryFrame::RunTitle(), m_parts->store, std::move(unit));
    m_parts->tellRefused();
    m_parts->window->Show();
}

void LiveHistory::unitChanged() {
    if (m_parts->window) m_parts->window->UnitChanged();
}

wxFrame* LiveHistory::window() const {
    return m_parts->window.get();
}
