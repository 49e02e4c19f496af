// The strip chart's sweep state, which the sampling cycle feeds and the chart
// draws from. It lives for the whole run and survives stopping and
// restarting sampling.
#pragma once

#include <cstdint>

// Newest sample scaled to 0..1 (raw value / 1023); above 1 for raw values over 1023.
extern float currentLevel;
// Level of the sample before; the chart moves currentLevel here after plotting.
extern float previousLevel;
// Column (relative to the chart field's left edge) the next plotted sample ends in.
extern int32_t sweepColumn;
