// The history window's plot: the readings of the visible stretch as a line
// over a time axis, one minimum and maximum per pixel column, with the
// stretches without readings shaded and never bridged by the line.
#pragma once

#include <wx/wx.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "history_store.h"
#include "history_unit.h"
#include "history_view.h"

class HistoryPlot : public wxWindow {
public:
    HistoryPlot(wxWindow* parent, const HistoryStore& store, std::function<TimeStretch()> visible,
                std::function<HistoryUnit()> unit);

    // Where the readings are drawn, inside the axes' labels: the bottom row
    // stands for the low end of ValueRange, the top row for its high end.
    wxRect PlotArea() const;

    // The values shown (volts, converter units or a quantity) at the bottom
    // and top of the plot as last drawn: the converter's whole scale (0 to
    // 3.6 V, 0 to 1023), or fitted to the readings shown.
    std::pair<double, double> ValueRange() const { return {m_low, m_high}; }
    void SetFitted(bool fitted);

    bool AcceptsFocus() const override { return true; }

    // The time axis's labels as last drawn, left to right.
    const std::vector<wxString>& TimeLabels() const { return m_timeLabels; }

    // What the mouse asks of the view: the wheel zooms by a factor around a
    // place (0: left edge of the plot area, 1: right edge), dragging pans by
    // a part of the span, and the pointer points at a moment.
    struct MouseActions {
        std::function<void(double factor, double anchor)> zoom;
        std::function<void(double fraction)> pan;
        std::function<void(std::chrono::system_clock::time_point)> point;
    };
    void SetMouseActions(MouseActions actions) { m_mouse = std::move(actions); }

    // A moment marked by a thin line (the reading shown under the pointer or
    // at the keyboard's cursor), or none.
    void SetMark(std::optional<std::chrono::system_clock::time_point> mark);

private:
    void OnPaint(wxPaintEvent& event);
    void Draw(wxGraphicsContext& gc);
    void OnWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    double FractionAt(int x) const;
    void DrawGrid(wxGraphicsContext& gc, const wxRect& area, const TimeStretch& shown, const HistoryUnit& unit);
    void DrawReadings(wxGraphicsContext& gc, const wxRect& area);
    double RowOf(double value, const wxRect& area) const;
    double PixelRow(double value, const wxRect& area) const;
    // The columns' readings as the values shown, lowest first.
    void ShowColumns(const HistoryUnit& unit);
    void FitValueRange(const HistoryUnit& unit);

    const HistoryStore& m_store;
    std::function<TimeStretch()> m_visible;
    std::function<HistoryUnit()> m_unit;
    MouseActions m_mouse;
    std::optional<std::chrono::system_clock::time_point> m_mark;
    std::optional<int> m_dragX;  // where the pointer was, while the left button drags the view
    bool m_fitted = false;
    double m_low = 0, m_high = 3.6;  // ValueRange()
    std::vector<HistoryColumn> m_columns;
    // Of each column with data, the least and greatest value shown.
    std::vector<std::pair<double, double>> m_shown;
    wxBitmap m_buffer;  // kept between paints: no allocation per paint
    std::vector<wxString> m_timeLabels;
};
