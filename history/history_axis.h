// The round steps of the history plot's grid: on the time axis from a second
// to a week, on the value axis in volts or converter units.
#pragma once

#include <chrono>

// The smallest round time step at which `span` spread over `width` pixels
// leaves at least `minPixels` between grid lines.
std::chrono::milliseconds timeGridStep(std::chrono::milliseconds span, int width, int minPixels);

// The smallest round value step (1, 2 or 5 times a power of ten) at which
// `range` spread over `height` pixels leaves at least `minPixels` between
// grid lines.
double valueGridStep(double range, int height, int minPixels);
