#include "chart_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Keeps level 0 inside the field: 140 * 0.999 = 139.86 truncates to 139.
constexpr float ROW_SCALE = 0.999f;
}  // namespace

int rowOfLevel(float level) {
    const float row = static_cast<float>(PlotRect.y) + static_cast<float>(PlotRect.height) * ROW_SCALE * (1.0f - level);
    const float top = static_cast<float>(PlotRect.y);
    const float bottom = static_cast<float>(PlotRect.y + PlotRect.height - 1);
    // Clamp in floating point: a huge level must not overflow the conversion.
    return static_cast<int>(std::clamp(row, top, bottom));
}

SweepStep sweepStep(int32_t k) {
    const int x = static_cast<int>(PlotRect.x);
    const int32_t width = static_cast<int32_t>(PlotRect.width);
    const int32_t next = k + 1;
    const bool wraps = next >= width;
    return SweepStep{x + k + 1, k != 0, x + k - 1, x + k, wraps, wraps ? 0 : next};
}

TraceSegment traceSegment(int column, int fromRow, int toRow) {
    const int rise = toRow - fromRow;
    const int steps = std::abs(rise);
    // One column across and at most one row up or down: only the start pixel.
    if (steps <= 1) return TraceSegment{{{column, fromRow, fromRow}, {}}, 1};

    // Rows fromRow .. toRow - 1 (in the segment's direction); the first half
    // lies in the start column, the rest in the next one.
    const int direction = rise < 0 ? -1 : 1;
    const int firstHalf = (steps + 1) / 2;
    const int lastOfFirst = fromRow + direction * (firstHalf - 1);
    const int firstOfSecond = fromRow + direction * firstHalf;
    const int lastOfSecond = toRow - direction;
    const auto run = [](int x, int a, int b) { return ColumnRun{x, std::min(a, b), std::max(a, b)}; };
    return TraceSegment{{run(column, fromRow, lastOfFirst), run(column + 1, firstOfSecond, lastOfSecond)}, 2};
}
