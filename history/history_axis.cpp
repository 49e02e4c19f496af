/*
 * Turns a span, its pixel length and a least spacing into the first round step wide enough for
 * grid lines.
 */
#include "history_axis.h"

#include <cmath>
#include <iterator>

using namespace std::chrono;

milliseconds timeGridStep(milliseconds span, int width, int minPixels) {
    static const milliseconds STEPS[] = {
        seconds(1), seconds(2), seconds(5),  seconds(10), seconds(15), seconds(30),   minutes(1),
        minutes(2), minutes(5), minutes(10), minutes(15), minutes(30), hours(1),      hours(2),
        hours(3),   hours(6),   hours(12),   hours(24),   hours(48),   hours(24 * 7),
    };
    if (width <= 0) return STEPS[std::size(STEPS) - 1];
    // The table ascends, so the first fit is the smallest: 60 s over 600 pixels with 50 wanted
    // gives 5 s.
    for (const milliseconds step : STEPS)
        if (double(step.count()) * width >= double(span.count()) * minPixels) return step;
    return STEPS[std::size(STEPS) - 1];
}

double valueGridStep(double range, int height, int minPixels) {
    if (height <= 0 || range <= 0) return range > 0 ? range : 1;
    const double least = range * minPixels / height;
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        // The slack lets an exact fit survive rounding. A least step of 0.03 starts at power 0.01
        // and gives 0.05.
        for (const double factor : {1.0, 2.0, 5.0})
            if (factor * power >= least * (1 - 1e-9)) return factor * power;
        power *= 10;
    }
}
