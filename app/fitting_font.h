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

// The floor above counts points, and a point grows with the user's text
// scale: at twice the scale six points are as large on the screen as twelve,
// and a text that must fit a fixed field may need fewer. Below this line
// height in pixels (that of six points at the standard scale and 96 dpi) a
// text is no longer readable at any scale.
constexpr int SMALLEST_READABLE_LINE_HEIGHT = 9;

// The largest font, from `font` down one point at a time, for which `fits`
// holds, going no smaller than `smallestLineHeight` as given by `lineHeight`
// (in pixels: SMALLEST_READABLE_LINE_HEIGHT at the display's scale).
template <typename Fits, typename LineHeight>
wxFont largestReadableFittingFont(wxFont font, Fits fits, LineHeight lineHeight, int smallestLineHeight) {
    while (!fits(font) && font.GetPointSize() > 1) {
        wxFont smaller = font;
        smaller.SetPointSize(font.GetPointSize() - 1);
        if (lineHeight(smaller) < smallestLineHeight) break;
        font = smaller;
    }
    return font;
}
