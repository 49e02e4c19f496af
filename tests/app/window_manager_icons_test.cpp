// What the window manager gets of the icon on the X server.
#include "window_manager_icons.h"

#include "window_fixture.h"

namespace {

using MainFrameTest = WindowTest;

TEST_F(MainFrameTest, TheWindowManagerGetsTheIconAtEverySizePixelForPixel) {
    const auto icons = windowManagerIcons("Pegelblick");
    const int sizes[] = {256, 128, 96, 72, 64, 48, 32, 24, 16};
    // With the count check for each size below, this shows the map holds these nine sizes and no
    // others.
    ASSERT_EQ(icons.size(), std::size(sizes));
    // wxImage reads a PNG only once its handler is registered. The list of handlers is global and
    // takes ownership of the new one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    for (int size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_EQ(icons.count(size), 1u);
        const wxImage png(wxString::Format("%s/icon-%d.png", PEGELBLICK_ICON_DIR, size), wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(png.IsOk() && png.HasAlpha());
        const std::vector<uint32_t>& pixels = icons.at(size);
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Packs the file's pixel like the property's: alpha 0xFF, red 0x12, green 0x34 and
                // blue 0x56 give 0xFF123456.
                const uint32_t expected = static_cast<uint32_t>(png.GetAlpha(x, y)) << 24 | png.GetRed(x, y) << 16 |
                                          png.GetGreen(x, y) << 8 | png.GetBlue(x, y);
                // A fully transparent pixel's colour does not matter.
                if ((expected >> 24) == 0 && (pixels[y * size + x] & 0xFF000000) == 0) continue;
                // Counted rather than asserted, so a wrong 256 icon gives one failure instead of
                // up to 65,536.
                differing += pixels[y * size + x] != expected;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
