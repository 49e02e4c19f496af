// A slow triangle wave for the chart benchmarks, so the trace has real
// slanted segments to draw rather than one flat line.
#pragma once

// 0 up to 100 and back down in 200 calls, one step per call.
inline int nextTrianglePercent() {
    static int step = 0;
    step = (step + 1) % 200;
    return step < 100 ? step : 200 - step;
}
