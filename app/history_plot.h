// The history window's plot: the readings of the visible stretch as a line
// over a time axis, one minimum and maximum per pixel column, with the
// stretches without readings shaded and never bridged by the line.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <vector>

#include "history_store.h"
#include "history_view.h"

class HistoryPlot : public wxWindow {
public:
    HistoryPlot(wxWindow* parent, const HistoryStore& store, std::function<TimeStretch()> visible,
                std::function<bool()> rawUnit);

    // Where the readings are drawn, inside the axes' labels: the bottom row
    // stands for 0, the top row for the converter's full scale (3.6 V).
    wxRect PlotArea() const;

    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent& event);
    void DrawGrid(wxGraphicsContext& gc, const wxRect& area, const TimeStretch& shown, bool rawUnit);
    void DrawReadings(wxGraphicsContext& gc, const wxRect& area);
    double RowOf(double raw, const wxRect& area) const;
    double PixelRow(double raw, const wxRect& area) const;

    const HistoryStore& m_store;
    std::function<TimeStretch()> m_visible;
    std::function<bool()> m_rawUnit;
    std::vector<HistoryColumn> m_columns;  // kept between paints: no allocation per paint
};
