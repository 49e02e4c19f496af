// The history window: every reading kept in a HistoryStore, as a plot over
// a time axis with the statistics of the stretch shown. Zoom and pan by
// keys; "Live" (or End) follows the newest reading again.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <memory>
#include <optional>

#include "history_store.h"
#include "history_view.h"

class HistoryPlot;

class HistoryFrame : public wxFrame {
public:
    // `rawUnit` says whether values are shown in converter units rather
    // than volts; it is asked on every redraw.
    HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<const HistoryStore> store,
                 std::function<bool()> rawUnit);

    // The store has new readings, or the unit changed: a live view follows,
    // and the texts are brought up to date.
    void StoreChanged();
    // The unit changed: drawn and told again, live or not.
    void UnitChanged();

    TimeStretch Visible() const;
    const HistoryView& View() const { return m_view; }

private:
    void OnKey(wxKeyEvent& event);
    void OnLive(wxCommandEvent& event);
    // The reading nearest a moment, shown in the texts and marked in the plot.
    void PointAt(std::chrono::system_clock::time_point time);
    // The keyboard's cursor one reading back (-1) or on (+1).
    void MoveCursor(int direction);
    // After the view moved: redraw and new texts.
    void ViewChanged();
    void UpdateTexts();
    TimeStretch DataStretch() const;

    std::shared_ptr<const HistoryStore> m_store;
    std::function<bool()> m_rawUnit;
    HistoryView m_view;
    HistoryPlot* m_plot;
    wxButton* m_liveButton;
    wxCheckBox* m_fitBox;
    wxStaticText* m_spanText;
    wxStaticText* m_minimumText;
    wxStaticText* m_maximumText;
    wxStaticText* m_meanText;
    wxStaticText* m_readingsText;
    wxStaticText* m_missingText;
    wxStaticText* m_pointText;
    std::optional<HistoryPoint> m_point;  // under the pointer or at the cursor
};
