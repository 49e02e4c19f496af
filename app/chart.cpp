// The strip chart: a red trace swept from left to right over a black field,
// drawn into m_bitmap and shown on the window after every sample.
#include <wx/graphics.h>

#include <algorithm>

#include "chart_geometry.h"
#include "chart_state.h"
#include "main_frame.h"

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

// The chart is laid out in pixels of a 96 dpi display. On a scaled display
// each of those pixels becomes a block of whole screen pixels: given column c
// covers the screen columns scale.px(c) .. scale.px(c + 1) - 1, and so for
// rows. At 96 dpi a block is one pixel; at 200 % two by two; at a fractional
// factor such as 150 % the blocks are one or two pixels wide in turn, so that
// the field keeps its scaled place and size exactly and nothing is blurred.

// Given columns left..right and rows top..bottom (inclusive) in the pen's
// colour, drawn as vertical lines of whole screen pixels.
void fillGivenPixels(wxDC& dc, const DisplayScale& scale, const wxPen& pen, int left, int right, int top, int bottom) {
    dc.SetPen(pen);
    const int screenTop = scale.px(top), screenEnd = scale.px(bottom + 1);
    for (int x = scale.px(left); x < scale.px(right + 1); ++x) dc.DrawLine(x, screenTop, x, screenEnd);
}

// A vertical line over the field's full height in the given column.
void drawFieldColumn(wxDC& dc, const DisplayScale& scale, const wxPen& pen, int column) {
    fillGivenPixels(dc, scale, pen, column, column, FIELD_Y, FIELD_Y + FIELD_HEIGHT - 1);
}

void fillField(wxDC& dc, const DisplayScale& scale) {
    dc.SetPen(blackPen());
    dc.SetBrush(*wxBLACK_BRUSH);
    const int left = scale.px(FIELD_X), top = scale.px(FIELD_Y);
    dc.DrawRectangle(left, top, scale.px(FIELD_X + FIELD_WIDTH) - left, scale.px(FIELD_Y + FIELD_HEIGHT) - top);
}

}  // namespace

void MyFrame::InitChart() {
    // The client size may still be provisional here; the bitmap must at least
    // cover the field and the column right of it.
    const wxSize client = GetClientSize();
    const wxSize size(std::max(client.x, m_scale.px(CHART_MIN_WIDTH)),
                      std::max(client.y, m_scale.px(CHART_MIN_HEIGHT)));
    if (!m_bitmap.IsOk() || m_bitmap.GetSize() != size) m_bitmap.Create(size, wxBITMAP_SCREEN_DEPTH);

    wxMemoryDC dc(m_bitmap);
    usePlainDrawing(dc);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    fillField(dc, m_scale);
}

void MyFrame::RescaleChart(const DisplayScale& before) {
    // Every given pixel of the field and of the column right of it is one
    // colour throughout its block, so the chart drawn so far is carried over
    // to the new scale without loss: each new block takes the colour of the
    // old block's first pixel.
    const wxImage old = m_bitmap.ConvertToImage();
    InitChart();
    wxImage scaled = m_bitmap.ConvertToImage();
    for (int row = FIELD_Y; row < FIELD_Y + FIELD_HEIGHT; ++row)
        for (int column = FIELD_X; column <= FIELD_X + FIELD_WIDTH; ++column) {
            const int oldX = before.px(column), oldY = before.px(row);
            if (oldX >= old.GetWidth() || oldY >= old.GetHeight()) continue;
            const unsigned char r = old.GetRed(oldX, oldY), g = old.GetGreen(oldX, oldY), b = old.GetBlue(oldX, oldY);
            for (int y = m_scale.px(row); y < m_scale.px(row + 1) && y < scaled.GetHeight(); ++y)
                for (int x = m_scale.px(column); x < m_scale.px(column + 1) && x < scaled.GetWidth(); ++x)
                    scaled.SetRGB(x, y, r, g, b);
        }
    m_bitmap = wxBitmap(scaled, wxBITMAP_SCREEN_DEPTH);
    Refresh(false);
}

void MyFrame::PlotSample() {
    const SweepStep step = sweepStep(sweepColumn);
    {
        wxMemoryDC dc(m_bitmap);
        usePlainDrawing(dc);
        drawFieldColumn(dc, m_scale, sweepPen(), step.sweepLine);
        if (step.hasSegment) {
            drawFieldColumn(dc, m_scale, blackPen(), step.segmentEnd);
            const TraceSegment segment =
                traceSegment(step.segmentStart, rowOfLevel(previousLevel), rowOfLevel(currentLevel));
            for (int i = 0; i < segment.count; ++i) {
                const ColumnRun& run = segment.runs[i];
                fillGivenPixels(dc, m_scale, tracePen(), run.column, run.column, run.top, run.bottom);
            }
        }
        if (step.wraps) {
            drawFieldColumn(dc, m_scale, blackPen(), FIELD_X + FIELD_WIDTH);
            fillField(dc, m_scale);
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
    const int left = m_scale.px(FIELD_X), top = m_scale.px(FIELD_Y);
    RefreshRect(
        wxRect(left, top, m_scale.px(FIELD_X + FIELD_WIDTH + 1) - left, m_scale.px(FIELD_Y + FIELD_HEIGHT) - top),
        false);
}

void MyFrame::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(m_bitmap, 0, 0, false);
}
