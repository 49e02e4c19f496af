// The strip chart: a red trace swept from left to right over a black field,
// drawn into m_bitmap and shown on the window after every sample.
#include <wx/graphics.h>

#include <algorithm>

#include "chart_geometry.h"
#include "main_frame.h"
#include "window_state.h"

int32_t sweepColumn = 0;

namespace {

const int FIELD_X = static_cast<int>(PlotRect.x);
const int FIELD_Y = static_cast<int>(PlotRect.y);
const int FIELD_WIDTH = static_cast<int>(PlotRect.width);
const int FIELD_HEIGHT = static_cast<int>(PlotRect.height);

// One-pixel solid pens that end where the line ends (no round caps).
wxPen linePen(const wxColour& colour) {
    wxPen pen(colour, 1, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_BUTT);
    return pen;
}

const wxPen& blackPen() {
    static const wxPen pen = linePen(*wxBLACK);
    return pen;
}
const wxPen& tracePen() {
    static const wxPen pen = linePen(wxColour(255, 0, 0));
    return pen;
}
const wxPen& sweepPen() {
    static const wxPen pen = linePen(wxTheColourDatabase->Find("YELLOW"));
    return pen;
}

// Plain pixel drawing: where the context is anti-aliasing (GTK 3 draws through
// cairo), switch that off so lines and rectangles cover whole pixels only.
// Only vertical lines and rectangles are drawn: those cairo rasterises exactly
// as the plain rules say; the trace's slanted segments are laid out as
// vertical runs by traceSegment for the same reason.
void usePlainDrawing(wxDC& dc) {
    if (wxGraphicsContext* context = dc.GetGraphicsContext()) context->SetAntialiasMode(wxANTIALIAS_NONE);
}

// A vertical line over the field's full height in the given column.
void drawFieldColumn(wxDC& dc, const wxPen& pen, int column) {
    dc.SetPen(pen);
    dc.DrawLine(column, FIELD_Y, column, FIELD_Y + FIELD_HEIGHT);
}

void fillField(wxDC& dc) {
    dc.SetPen(blackPen());
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
}

}  // namespace

void MyFrame::InitChart() {
    // The client size may still be provisional here; the bitmap must at least
    // cover the field and the column right of it.
    const wxSize client = GetClientSize();
    const wxSize size(std::max(client.x, CHART_MIN_WIDTH), std::max(client.y, CHART_MIN_HEIGHT));
    if (!m_bitmap.IsOk() || m_bitmap.GetSize() != size) m_bitmap.Create(size, wxBITMAP_SCREEN_DEPTH);

    wxMemoryDC dc(m_bitmap);
    usePlainDrawing(dc);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    fillField(dc);
}

void MyFrame::PlotSample() {
    const SweepStep step = sweepStep(sweepColumn);
    {
        wxMemoryDC dc(m_bitmap);
        usePlainDrawing(dc);
        drawFieldColumn(dc, sweepPen(), step.sweepLine);
        if (step.hasSegment) {
            drawFieldColumn(dc, blackPen(), step.segmentEnd);
            dc.SetPen(tracePen());
            const TraceSegment segment =
                traceSegment(step.segmentStart, rowOfLevel(previousLevel), rowOfLevel(currentLevel));
            for (int i = 0; i < segment.count; ++i) {
                const ColumnRun& run = segment.runs[i];
                dc.DrawLine(run.column, run.top, run.column, run.bottom + 1);
            }
        }
        if (step.wraps) {
            drawFieldColumn(dc, blackPen(), FIELD_X + FIELD_WIDTH);
            fillField(dc);
        }
    }
    previousLevel = currentLevel;
    sweepColumn = step.nextColumn;
}

void MyFrame::RefreshChart() {
    // PlotSample has released its drawing context, so the bitmap is shown as
    // it is: copying it through an image first made every refresh slower.
    // Drawing on the window outside a repaint may never reach the screen on
    // GTK 3, and neither may a repaint forced in the middle of a tick (on
    // Wayland). Ask for the repaint of the chart: the toolkit's next frame,
    // right after the tick, draws it.
    RefreshRect(wxRect(FIELD_X, FIELD_Y, FIELD_WIDTH + 1, FIELD_HEIGHT), false);
}

void MyFrame::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(m_bitmap, 0, 0, false);
}
