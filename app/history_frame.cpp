/*
 * Joins the history's store, view, plot and labels into one window. Keys, mouse actions and the
 * Live button move m_view within the stretch DataStretch gives, then ViewChanged repaints the plot
 * and rewrites the labels. Both take the stretch shown from Visible, so they agree. The point in
 * m_point is apart from this: PointAt sets it, marks it in the plot and updates the labels without
 * moving the view.
 */
#include "history_frame.h"

#include "history_plot.h"
#include "history_texts.h"

using namespace std::chrono;

namespace {

const wxSize DEFAULT_SIZE(800, 520);
const wxSize SMALLEST_SIZE(420, 360);
constexpr int BORDER = 6;

// Each key press zooms by this factor, and pans by this part of the span.
constexpr double ZOOM_STEP = 2.0;
constexpr double PAN_STEP = 0.25;

// Sets a label only when its text changes, so that a screen reader hears of
// real changes only, not of every tick.
bool showText(wxStaticText& label, const wxString& text) {
    if (label.GetLabel() == text) return false;
    label.SetLabel(text);
    return true;
}

}  // namespace

HistoryFrame::HistoryFrame(wxWindow* parent, const wxString& title, std::shared_ptr<const HistoryStore> store,
                           std::function<bool()> rawUnit)
    : wxFrame(parent, wxID_ANY, title), m_store(std::move(store)), m_rawUnit(std::move(rawUnit)) {
    // On a panel, so that Tab moves among the controls on every port.
    auto* panel = new wxPanel(this);
    // The plot keeps a plain reference to the store, which m_store keeps alive. It asks for the
    // stretch and the unit through the callbacks, so a change of either needs only a repaint.
    m_plot = new HistoryPlot(
        panel, *m_store, [this] { return Visible(); }, [this] { return m_rawUnit(); });
    m_liveButton = new wxButton(panel, wxID_ANY, "Live");
    m_fitBox = new wxCheckBox(panel, wxID_ANY, "Y anpassen");
    m_spanText = new wxStaticText(panel, wxID_ANY, "");
    m_minimumText = new wxStaticText(panel, wxID_ANY, "");
    m_maximumText = new wxStaticText(panel, wxID_ANY, "");
    m_meanText = new wxStaticText(panel, wxID_ANY, "");
    m_readingsText = new wxStaticText(panel, wxID_ANY, "");
    m_missingText = new wxStaticText(panel, wxID_ANY, "");
    m_pointText = new wxStaticText(panel, wxID_ANY, "");

    const int border = FromDIP(BORDER);
    auto* controls = new wxBoxSizer(wxHORIZONTAL);
    controls->Add(m_liveButton, 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(m_fitBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2 * border);
    controls->Add(m_spanText, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 2 * border);

    auto* statistics = new wxFlexGridSizer(3, border, 4 * border);
    for (wxStaticText* text : {m_minimumText, m_maximumText, m_meanText, m_readingsText, m_missingText})
        statistics->Add(text, 0, wxALIGN_CENTER_VERTICAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_plot, 1, wxEXPAND | wxALL, border);
    column->Add(controls, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(statistics, 0, wxEXPAND | wxALL, border);
    column->Add(m_pointText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    panel->SetSizer(column);

    SetMinClientSize(FromDIP(SMALLEST_SIZE));
    SetClientSize(FromDIP(DEFAULT_SIZE));

    m_liveButton->Bind(wxEVT_BUTTON, &HistoryFrame::OnLive, this);
    m_fitBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_plot->SetFitted(event.IsChecked()); });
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
    // A char hook reaches the frame before the focused control gets the key, so the keys work
    // wherever the focus is. OnKey must skip what it does not use, or Tab and Space would not
    // reach the controls.
    Bind(wxEVT_CHAR_HOOK, &HistoryFrame::OnKey, this);
    UpdateTexts();
    m_plot->SetFocus();
}

TimeStretch HistoryFrame::DataStretch() const {
    // Both times are missing while the store is empty; an empty stretch at the present moment then
    // stands in, so callers need no special case. Otherwise readings from 10:00:00.0 to 10:00:09.9
    // at a period of 100 ms give a full 10 s.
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
    if (m_view.live()) ViewChanged();
}

void HistoryFrame::UnitChanged() {
    ViewChanged();
}

void HistoryFrame::ViewChanged() {
    m_plot->Refresh();
    UpdateTexts();
}

void HistoryFrame::UpdateTexts() {
    const TimeStretch shown = Visible();
    const bool rawUnit = m_rawUnit();
    const HistoryStatisticsTexts texts = statisticsTexts(m_store->statistics(shown.from, shown.to), shown, rawUnit);
    bool changed = showText(*m_spanText, spanText(shown));
    // The |= calls showText every time; with || the first change would cut off the calls after it
    // and leave their labels old.
    changed |= showText(*m_minimumText, texts.minimum);
    changed |= showText(*m_maximumText, texts.maximum);
    changed |= showText(*m_meanText, texts.mean);
    changed |= showText(*m_readingsText, texts.readings);
    changed |= showText(*m_missingText, texts.missing);
    changed |= showText(*m_pointText, pointText(m_point, rawUnit, crossesMidnight(shown)));
    if (changed) m_spanText->GetParent()->Layout();
}

void HistoryFrame::OnKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // A key pressed with Ctrl or Alt is passed on, so that such shortcuts are not taken for
    // zooming or panning. Shift is let through because + needs it on some keyboards.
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
            // The factor applies to the span: from 60 s, + shows 30 s and - shows 120 s, if the
            // data are longer than that.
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
            // Returns at once, since PointAt updates the texts itself and the view has not moved.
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

void HistoryFrame::OnLive(wxCommandEvent&) {
    m_view.follow(DataStretch());
    ViewChanged();
}

void HistoryFrame::PointAt(system_clock::time_point time) {
    m_point = m_store->nearest(time);
    m_plot->SetMark(m_point ? std::optional(m_point->time) : std::nullopt);
    UpdateTexts();
}

void HistoryFrame::MoveCursor(int direction) {
    if (m_store->empty()) return;
    const TimeStretch shown = Visible();
    // The first press starts at the newest reading shown.
    if (!m_point || m_point->time < shown.from || m_point->time >= shown.to) {
        // The end of the stretch is exclusive, hence 1 ms less. The view does not follow the
        // cursor, so a cursor that has stepped out of it starts here again.
        PointAt(shown.to - milliseconds(1));
        return;
    }
    // The next reading in that direction: further steps where sampling had
    // stopped, doubling, so that a long gap is crossed in a few looks.
    const system_clock::time_point from = m_point->time;
    // With a period of 100 ms and the next reading 1 s away, the looks at 100, 200 and 400 ms
    // still find the current reading nearest; the one at 800 ms finds the next.
    milliseconds step = std::max(m_point->span, m_store->samplingPeriod());
    for (int look = 0; look < 64; ++look, step *= 2) {
        const std::optional<HistoryPoint> next = m_store->nearest(from + direction * step);
        if (!next) return;
        if (direction < 0 ? next->time < from : next->time > from) {
            PointAt(next->time);
            return;
        }
        // Past the first or last reading there is nothing more to find, and the cursor stays. Both
        // times exist, because an empty store returned at the top.
        if (direction < 0 ? from + direction * step < *m_store->firstTime()
                          : from + direction * step > *m_store->lastTime())
            return;
    }
}
