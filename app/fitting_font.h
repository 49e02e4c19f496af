// Shrinking a text's font until the text fits where it has to stand.
#pragma once

#include <wx/font.h>

// Below this size a text is no longer readable; it is used even if it does not fit.
constexpr int SMALLEST_FITTING_POINT_SIZE = 6;

// The largest font, from `font` down one point at a time, for which `fits` holds.
template <typename Fits>
wxFont largestFittingFont(wxFont font, Fits fits) {
    while (!fits(font) && font.GetPointSize() > SMALLEST_FITTING_POINT_SIZE) font.SetPointSize(font.GetPointSize() - 1);
    return font;
}
