#include "display_scale.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    int dpi, given, pixels;
};

TEST(DisplayScaleTest, ScalesTheLayoutsPixelsRoundingHalvesUp) {
    const ScaleCase cases[] = {
        {96, 300, 300}, {96, 45, 45}, {120, 300, 375}, {120, 330, 413}, {120, 45, 56},   {144, 330, 495}, {144, 45, 68},
        {144, 25, 38},  {144, 5, 8},  {192, 246, 492}, {192, 1, 2},     {168, 246, 431}, {144, 0, 0},     {144, -5, -8},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayScale{c.dpi}.px(c.given), c.pixels) << c.given << " at " << c.dpi;
}

// A chart pixel covers the screen pixels from px(c) up to px(c + 1): at every
// scale from 100 % up the blocks follow one another without gap or overlap,
// each as wide as the factor rounded down or up.
TEST(DisplayScaleTest, ChartPixelsBecomeBlocksAsWideAsTheFactor) {
    for (int dpi : {96, 120, 144, 168, 192, 240}) {
        const DisplayScale scale{dpi};
        const int narrowest = dpi / STANDARD_DPI, widest = (dpi + STANDARD_DPI - 1) / STANDARD_DPI;
        for (int c = 0; c <= 300; ++c) {
            const int width = scale.px(c + 1) - scale.px(c);
            ASSERT_GE(width, narrowest) << "column " << c << " at " << dpi;
            ASSERT_LE(width, widest) << "column " << c << " at " << dpi;
        }
    }
}

}  // namespace
