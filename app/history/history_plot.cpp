#include "history_plot.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

#include "history_axis.h"
#include "history_texts.h"
#include "value_text.h"

using namespace std::chrono;

namespace {

const wxColour BACKGROUND(255, 255, 255);
const wxColour GRID(225, 225, 225);
const wxColour GAP(205, 205, 205);
const wxColour TRACE(200, 0, 0);
const wxColour LABEL(0, 0, 0);
const wxColour MARK(0, 90, 200);

// A fitted value axis leaves this part of the readings' range free above
// and below, and at least this many units.
constexpr double FIT_ROOM = 0.05;
constexpr double FIT_LEAST_ROOM = 2;

// One notch of the mouse wheel zooms by this factor.
constexpr double WHEEL_ZOOM = 1.25;

// Room between grid labels, in pixels at 96 dpi.
constexpr int TIME_LABEL_SPACING = 90;
constexpr int VALUE_LABEL_SPACING = 30;
constexpr int GAP_AROUND_LABELS = 4;

}  // namespace

HistoryPlot::HistoryPlot(wxWindow* parent, const HistoryStore& store, std::function<TimeStretch()> visible,
                         std::function<HistoryUnit()> unit)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      m_store(store),
      m_visible(std::move(visible)),
      m_unit(std::move(unit)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(FromDIP(wxSize(300, 150)));
    Bind(wxEVT_PAINT, &HistoryPlot::OnPaint, this);
    Bind(wxEVT_MOUSEWHEEL, &HistoryPlot::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &HistoryPlot::OnLeftDown, this);
    Bind(wxEVT_MOTION, &HistoryPlot::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &HistoryPlot::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragX.reset(); });
    // The focus mark comes and goes with the focus.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        Refresh();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        Refresh();
    });
}

void HistoryPlot::SetMark(std::optional<system_clock::time_point> mark) {
    if (mark == m_mark) return;
    m_mark = mark;
    Refresh();
}

double HistoryPlot::FractionAt(int x) const {
    const wxRect area = PlotArea();
    return std::clamp(double(x - area.x) / double(area.width), 0.0, 1.0);
}

void HistoryPlot::OnWheel(wxMouseEvent& event) {
    if (!m_mouse.zoom || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) return;
    const double notches = double(event.GetWheelRotation()) / event.GetWheelDelta();
    // Up, away from the user, zooms in.
    m_mouse.zoom(std::pow(WHEEL_ZOOM, -notches), FractionAt(event.GetX()));
}

void HistoryPlot::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    m_dragX = event.GetX();
    if (!HasCapture()) CaptureMouse();
}

void HistoryPlot::OnMotion(wxMouseEvent& event) {
    if (m_dragX && event.LeftIsDown()) {
        const int dx = event.GetX() - *m_dragX;
        m_dragX = event.GetX();
        if (dx != 0 && m_mouse.pan) m_mouse.pan(-double(dx) / double(PlotArea().width));
        return;
    }
    if (!m_mouse.point) return;
    const TimeStretch shown = m_visible();
    const auto offset = double(shown.length().count()) * FractionAt(event.GetX());
    m_mouse.point(shown.from + milliseconds(static_cast<milliseconds::rep>(offset)));
}

void HistoryPlot::OnLeftUp(wxMouseEvent&) {
    m_dragX.reset();
    if (HasCapture()) ReleaseMouse();
}

wxRect HistoryPlot::PlotArea() const {
    const wxSize size = GetClientSize();
    // Room for the widest value label: a fitted axis has finer steps.
    const HistoryUnit unit = m_unit();
    int labelWidth = 0, lineHeight = 0;
    if (unit.kind == HistoryUnit::Kind::quantity) {
        // Its whole scale's ends and the range last drawn, with all its decimals.
        const auto [least, greatest] = unit.shownRange(0, ADC_FULL_SCALE);
        for (const double value : {least, greatest, m_low, m_high}) {
            int width = 0;
            GetTextExtent(wxString::FromUTF8(unit.text(value)), &width, &lineHeight);
            labelWidth = std::max(labelWidth, width);
        }
    } else {
        const bool raw = unit.kind == HistoryUnit::Kind::raw;
        GetTextExtent(raw ? (m_fitted ? "65535" : "1000") : (m_fitted ? "0.000 V" : "3.6 V"), &labelWidth, &lineHeight);
    }
    const int gap = FromDIP(GAP_AROUND_LABELS);
    const int left = labelWidth + 2 * gap;
    const int top = lineHeight / 2 + gap;
    const int bottom = lineHeight + 2 * gap;
    const int right = FromDIP(10);
    return wxRect(left, top, std::max(1, size.x - left - right), std::max(1, size.y - top - bottom));
}

double HistoryPlot::RowOf(double value, const wxRect& area) const {
    const double clamped = std::clamp(value, m_low, m_high);
    return area.GetBottom() - (clamped - m_low) * (area.height - 1) / (m_high - m_low);
}

void HistoryPlot::SetFitted(bool fitted) {
    m_fitted = fitted;
    Refresh();
}

void HistoryPlot::ShowColumns(const HistoryUnit& unit) {
    m_shown.resize(m_columns.size());
    for (size_t x = 0; x < m_columns.size(); ++x)
        if (m_columns[x].hasData) m_shown[x] = unit.shownRange(m_columns[x].min, m_columns[x].max);
}

// The converter's whole scale; fitted, the least and greatest reading in the
// columns with a little room above and below, and a flat line a few steps
// either side.
void HistoryPlot::FitValueRange(const HistoryUnit& unit) {
    std::tie(m_low, m_high) = unit.shownRange(0, ADC_FULL_SCALE);
    if (m_high <= m_low) m_high = m_low + unit.step();  // a calibration flat over the whole scale
    if (!m_fitted) return;
    double least = HUGE_VAL, greatest = -HUGE_VAL;
    for (size_t x = 0; x < m_columns.size(); ++x)
        if (m_columns[x].hasData) {
            least = std::min(least, m_shown[x].first);
            greatest = std::max(greatest, m_shown[x].second);
        }
    if (least > greatest) return;
    const double room = std::max(FIT_LEAST_ROOM * unit.step(), (greatest - least) * FIT_ROOM);
    m_low = least - room;
    m_high = greatest + room;
}

// The middle of the pixel row, so that one-pixel lines stay sharp.
double HistoryPlot::PixelRow(double value, const wxRect& area) const {
    return std::round(RowOf(value, area)) + 0.5;
}

void HistoryPlot::OnPaint(wxPaintEvent&) {
    wxPaintDC window(this);
    // Drawn into a bitmap of our own and shown in one go: the display server
    // would otherwise rasterise every anti-aliased stroke itself.
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    if (!m_buffer.IsOk() || m_buffer.GetSize() != size) m_buffer = wxBitmap(size, 24);
    {
        wxMemoryDC dc(m_buffer);
        dc.SetBackground(wxBrush(BACKGROUND));
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) Draw(*gc);
    }
    window.DrawBitmap(m_buffer, 0, 0);
}

void HistoryPlot::Draw(wxGraphicsContext& drawing) {
    wxGraphicsContext* gc = &drawing;
    // The coordinates below already name pixel middles.
    gc->DisableOffset();
    const wxRect area = PlotArea();
    const TimeStretch shown = m_visible();
    const HistoryUnit unit = m_unit();

    m_columns.assign(size_t(area.width), HistoryColumn{});
    if (!m_store.empty()) m_store.columns(shown.from, shown.to, m_columns);
    ShowColumns(unit);
    FitValueRange(unit);

    // The gaps first, under the grid and the line.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(GAP));
    for (int x = 0; x < area.width;) {
        if (!m_columns[size_t(x)].missing) {
            ++x;
            continue;
        }
        int end = x;
        while (end < area.width && m_columns[size_t(end)].missing) ++end;
        gc->DrawRectangle(area.x + x, area.y, end - x, area.height);
        x = end;
    }
    DrawGrid(*gc, area, shown, unit);
    if (m_mark && *m_mark >= shown.from && *m_mark < shown.to) {
        gc->SetPen(wxPen(MARK, 1));
        const double x =
            area.x +
            std::floor(double((*m_mark - shown.from).count()) * area.width / double((shown.to - shown.from).count())) +
            0.5;
        gc->StrokeLine(x, area.y, x, area.GetBottom() + 1);
    }
    DrawReadings(*gc, area);
    if (HasFocus()) {
        // A dotted frame around the whole plot, as a focused control shows.
        const wxSize size = GetClientSize();
        gc->SetPen(wxPen(MARK, 1, wxPENSTYLE_DOT));
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->DrawRectangle(0.5, 0.5, size.x - 1, size.y - 1);
    }
}

void HistoryPlot::DrawGrid(wxGraphicsContext& gc, const wxRect& area, const TimeStretch& shown,
                           const HistoryUnit& unit) {
    gc.SetPen(wxPen(GRID, 1));
    gc.SetFont(GetFont(), LABEL);
    const int gap = FromDIP(GAP_AROUND_LABELS);

    // Values at round steps: whole converter units at least, a quantity's
    // last decimal at least; volts with one decimal at least.
    const double low = m_low, high = m_high;
    double valueStep = valueGridStep(high - low, area.height, FromDIP(VALUE_LABEL_SPACING));
    if (unit.kind != HistoryUnit::Kind::volts) valueStep = std::max(valueStep, unit.step() * (1 - 1e-9));
    const int fewest = unit.kind == HistoryUnit::Kind::volts ? 1 : 0;
    const int decimals = std::max(fewest, int(-std::floor(std::log10(valueStep) + 1e-9)));
    const std::string unitName = unit.unitName();
    const wxString unitText = unitName.empty() ? wxString() : " " + wxString::FromUTF8(unitName);
    for (double value = std::ceil(low / valueStep - 1e-9) * valueStep; value <= high + 1e-9 * valueStep;
         value += valueStep) {
        const double y = std::round(RowOf(value, area)) + 0.5;
        gc.StrokeLine(area.x, y, area.GetRight() + 1, y);
        const wxString label = decimalText(value, decimals) + unitText;
        double width = 0, height = 0;
        gc.GetTextExtent(label, &width, &height);
        gc.DrawText(label, area.x - gap - width, y - height / 2);
    }

    // Time: clock time at round steps, counted from local midnight.
    m_timeLabels.clear();
    const milliseconds length = shown.length();
    if (length.count() <= 0) return;
    const milliseconds step = timeGridStep(length, area.width, FromDIP(TIME_LABEL_SPACING));
    const auto fromMs = duration_cast<milliseconds>(shown.from.time_since_epoch()).count();
    const wxDateTime local(wxLongLong{fromMs});
    // Local time of day shifted against UTC; steps of whole days start at midnight.
    const auto offsetMs = static_cast<long long>(local.GetValue().GetValue()) -
                          static_cast<long long>(local.ToUTC().GetValue().GetValue());
    const long long firstLocal = fromMs + offsetMs;
    long long tickLocal = (firstLocal / step.count() + (firstLocal % step.count() ? 1 : 0)) * step.count();
    // The date on the first label and on each of another day than the one
    // before, where the span is not all today.
    const bool withDate = needsDate(shown);
    long long labelledDay = LLONG_MIN;
    const bool secondsShown = step < minutes(1);
    for (; tickLocal < firstLocal + length.count(); tickLocal += step.count()) {
        const auto when = system_clock::time_point(milliseconds(tickLocal - offsetMs));
        const double x =
            area.x + std::floor(double(tickLocal - firstLocal) * area.width / double(length.count())) + 0.5;
        gc.StrokeLine(x, area.y, x, area.GetBottom() + 1);
        wxString label = wallClockText(when, false, false);
        if (!secondsShown) label = label.Left(5);
        label += repeatedTimeOffset(when);
        const long long day = tickLocal / 86400000 - (tickLocal % 86400000 < 0 ? 1 : 0);
        if (withDate && day != labelledDay) {
            label = wxDateTime(wxLongLong(tickLocal - offsetMs)).Format("%d.%m. ") + label;
            labelledDay = day;
        }
        double width = 0, height = 0;
        gc.GetTextExtent(label, &width, &height);
        // Centred under its line, but never cut off at the window's edges.
        const double left = std::clamp(x - width / 2, 0.0, std::max(0.0, double(GetClientSize().x) - width));
        gc.DrawText(label, left, area.GetBottom() + gap);
        m_timeLabels.push_back(label);
    }
}

// One vertical stroke per column from its minimum to its maximum, joined to
// the column before unless either column lacks readings for part of its
// time. Columns narrower than a tick without one of their own are bridged.
void HistoryPlot::DrawReadings(wxGraphicsContext& gc, const wxRect& area) {
    // Square ends: a stroke covers the whole pixels of both its end columns.
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(TRACE, 1).Cap(wxCAP_PROJECTING)));
    gc.SetBrush(wxBrush(TRACE));
    // Every stroke and dot in one path each, drawn at once: a stroke apiece
    // costs the display a request apiece.
    wxGraphicsPath strokes = gc.CreatePath(), dots = gc.CreatePath();
    const auto line = [&](double x0, double y0, double x1, double y1) {
        strokes.MoveToPoint(x0, y0);
        strokes.AddLineToPoint(x1, y1);
    };
    int previous = -1;  // the last column with readings that a line may leave
    for (int x = 0; x < area.width; ++x) {
        const HistoryColumn& column = m_columns[size_t(x)];
        if (column.missing) previous = -1;
        if (!column.hasData) continue;
        const double cx = area.x + x + 0.5;
        const auto [least, greatest] = m_shown[size_t(x)];
        const double low = PixelRow(least, area), high = PixelRow(greatest, area);
        if (previous >= 0 && !column.missing) {
            const auto [beforeLeast, beforeGreatest] = m_shown[size_t(previous)];
            // From the edge of the one range nearest the other, or level where they overlap.
            double from = 0, to = 0;
            if (least > beforeGreatest) {
                from = beforeGreatest;
                to = least;
            } else if (greatest < beforeLeast) {
                from = beforeLeast;
                to = greatest;
            } else {
                from = to = std::max(beforeLeast, least);
            }
            line(area.x + previous + 0.5, PixelRow(from, area), cx, PixelRow(to, area));
        }
        if (high < low)
            line(cx, low, cx, high);
        else if (previous < 0)  // a reading alone: a dot
            dots.AddRectangle(area.x + x, low - 0.5, 1, 1);
        previous = column.missing ? -1 : x;
    }
    // Column by column the strokes are mostly upright or level on pixel
    // middles, where smoothing changes nothing but costs the most.
    gc.SetAntialiasMode(wxANTIALIAS_NONE);
    gc.StrokePath(strokes);
    gc.FillPath(dots);
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
}
