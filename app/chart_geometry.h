// The chart field and the sweep's arithmetic, free of any drawing.
#pragma once

#include <cstdint>

// The chart field in client-area pixels: columns 20..263, rows 80..219.
struct PlotRectangle {
    uint32_t x, y, width, height;
};
constexpr PlotRectangle PlotRect{20, 80, 244, 140};

// The chart bitmap must reach the column right of the field (the last sweep line).
constexpr int CHART_MIN_WIDTH = PlotRect.x + PlotRect.width + 1;
constexpr int CHART_MIN_HEIGHT = PlotRect.y + PlotRect.height;

// Row of a level: level 1 at the field's top row (80), level 0 at its bottom
// row (219). Levels outside 0..1 stay on the field's top or bottom row, so the
// trace never leaves the field.
int rowOfLevel(float level);

// What one plotted sample draws when the sweep stands at column k.
struct SweepStep {
    int sweepLine;       // client column of the yellow line, one ahead of the sample
    bool hasSegment;     // false for the first column after a wrap: no trace, no erase
    int segmentStart;    // client column where the red segment starts (previous sample)
    int segmentEnd;      // client column of this sample; the erase line goes here
    bool wraps;          // the field is full: clear it and start at column 0 again
    int32_t nextColumn;  // the sweep column after this sample
};
SweepStep sweepStep(int32_t k);

// Pixels of one column, rows top..bottom inclusive.
struct ColumnRun {
    int column, top, bottom;
};

// The pixels of the trace segment from (column, fromRow) to (column + 1,
// toRow), drawn the plain way: the start pixel is painted, the end pixel is
// not (the next segment starts there). A steep segment changes column half
// way, so it covers at most two runs.
struct TraceSegment {
    ColumnRun runs[2];
    int count;
};
TraceSegment traceSegment(int column, int fromRow, int toRow);
