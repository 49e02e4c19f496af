// The window's layout and chart are given in pixels of a 96 dpi display. On
// Windows a display may be scaled (120 dpi is 125 %, 144 dpi 150 %, 192 dpi
// 200 %); every given pixel size is then multiplied by that factor. GTK scales
// whole windows itself and the program always sees 96 dpi there.
#pragma once

constexpr int STANDARD_DPI = 96;

struct DisplayScale {
    int dpi = STANDARD_DPI;

    // A length or coordinate given at 96 dpi, in pixels of this display:
    // rounded to the nearest pixel, halves away from zero, as Windows'
    // MulDiv and the toolkit's own conversion round.
    int px(int given) const {
        const long long product = static_cast<long long>(given) * dpi;
        const long long half = STANDARD_DPI / 2;
        return static_cast<int>(product >= 0 ? (product + half) / STANDARD_DPI : -((-product + half) / STANDARD_DPI));
    }
};
