// The window at the user's text scale. These tests run once at the default
// scale with the other window tests and once more under each GDK_DPI_SCALE
// of the table in CMakeLists.txt.
#include <cstdlib>

#include "expected_window.h"
#include "window_fixture.h"

namespace {

double textScale() {
    const char* scale = std::getenv("GDK_DPI_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// Where a text is drawn in the box: the rows and columns of its glyphs, and
// how many glyph pixels there are. The box's disabled text is grey on a
// near-white ground; its frame is the outermost pixel on each side.
struct Ink {
    int pixels = 0, top = -1, bottom = -1, left = -1, right = -1;
};

Ink inkInBox(const wxImage& screen, const wxRect& box) {
    Ink ink;
    for (int y = box.y + 1; y < box.GetBottom(); ++y)
        for (int x = box.x + 1; x < box.GetRight(); ++x) {
            const wxColour c = pixel(screen, x, y);
            if (c.Red() + c.Green() + c.Blue() >= 3 * 215) continue;
            if (ink.pixels++ == 0) ink.top = y, ink.left = x, ink.right = x;
            ink.bottom = y;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

class TextScaleTest : public WindowTest {
protected:
    // What the screen shows of the client area once the window has painted.
    wxImage shown() {
        const int paints = frame->paints;
        frame->Refresh();
        EXPECT_TRUE(waitUntil([&] { return frame->paints > paints; }));
        spin(200);
        return screenOfClient(frame);
    }

    // The text's glyphs lie inside the box with room to spare: a glyph cut off
    // by the box runs into the rows or columns next to its frame.
    void expectWholeInBox(const char* what) {
        const wxRect box = frame->m_valueText->GetRect();
        const Ink ink = inkInBox(shown(), box);
        SCOPED_TRACE(std::string(what) + " at text scale " + std::to_string(textScale()) + ", " +
                     std::to_string(valueFontSize()) + " points");
        EXPECT_GT(ink.pixels, 100) << "no text drawn in the box";
        EXPECT_GT(ink.top, box.y + 2);
        EXPECT_LT(ink.bottom, box.GetBottom() - 2);
        EXPECT_GT(ink.left, box.x + 2);
        EXPECT_LT(ink.right, box.GetRight() - 2);
    }
};

TEST_F(TextScaleTest, TheReadingStandsWholeInTheValueBox) {
    start();
    sample(1023);
    ASSERT_EQ(valueText(), "      3.600V");
    expectWholeInBox("reading");
    if (textScale() == 1.0) {
        EXPECT_EQ(valueFontSize(), 25);
    } else {
        EXPECT_LT(valueFontSize(), 25);
    }
}

TEST_F(TextScaleTest, TheNotFoundMessageStandsWholeInTheValueBox) {
    start();
    sim.setPlugged(board, 0);
    tick();
    ASSERT_EQ(valueText(), NOT_FOUND_MESSAGE);
    expectWholeInBox("not-found message");
    if (textScale() == 1.0) {
        EXPECT_EQ(valueFontSize(), 12);
    }
}

TEST_F(TextScaleTest, TheChartFieldStaysClearOfEveryControl) {
    const wxRect field(CHART_LEFT, CHART_TOP, CHART_WIDTH, CHART_HEIGHT);
    const wxWindow* controls[] = {frame->m_valueText, frame->m_voltRadio, frame->m_rawRadio, frame->m_startButton,
                                  frame->m_stopButton};
    for (const wxWindow* control : controls) {
        const wxRect rect = control->GetRect();
        EXPECT_FALSE(field.Intersects(rect))
            << control->GetLabel() << " at rows " << rect.y << ".." << rect.GetBottom();
        EXPECT_TRUE(wxRect(frame->GetClientSize()).Contains(rect)) << control->GetLabel();
    }
    // And on the screen: the field is the chart's black throughout.
    const wxImage screen = shown();
    for (int y = field.y; y <= field.GetBottom(); ++y)
        for (int x = field.x; x <= field.GetRight(); ++x)
            ASSERT_EQ(pixel(screen, x, y), *wxBLACK) << "pixel " << x << "," << y;
}

// The generic status bar shortens a text that does not fit its field with an
// ellipsis when it draws it.
TEST_F(TextScaleTest, TheStatusTextStandsWholeUpToAQuarterLarger) {
    if (textScale() > 1.25) GTEST_SKIP() << "longer than the status bar at this scale";
    for (bool plugged : {true, false}) {
        sim.setPlugged(board, plugged);
        tick();
        shown();
        EXPECT_FALSE(frame->m_statusBar->GetField(0).IsEllipsized()) << statusText();
    }
}

}  // namespace
