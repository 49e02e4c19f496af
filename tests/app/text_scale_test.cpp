// The window at the user's text scale. These tests run once at the default
// scale with the other window tests and once more under each GDK_DPI_SCALE
// of the table in CMakeLists.txt.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "expected_window.h"
#include "window_fixture.h"
#ifdef __WXGTK__
#include "temporary_folder.h"
#include "text_on_screen.h"
#include "x_screen.h"
#endif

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

// What the screen shows of the client area.
wxImage screenOfClientArea(wxWindow* window) {
    const wxRect client(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
#ifdef __WXGTK__
    return xScreenshot(client);
#else
    return screenOfClient(window);
#endif
}

// Dark pixels: text, whether enabled (near black) or greyed; not the
// light grey of a button's edge or the window's background.
bool isInk(const wxColour& c) {
    return c.Red() + c.Green() + c.Blue() < 3 * 160;
}

Ink inkIn(const wxImage& image, const wxRect& area) {
    Ink ink;
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    for (int y = inside.y; y <= inside.GetBottom(); ++y)
        for (int x = inside.x; x <= inside.GetRight(); ++x) {
            if (!isInk(pixel(image, x, y))) continue;
            if (ink.pixels++ == 0) ink.top = y, ink.left = x, ink.right = x;
            ink.bottom = y;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

#ifdef __WXGTK__
// What the screen shows of a whole window, the parts outside a client area included.
wxImage screenOfWindow(wxWindow* window) {
    return xScreenshot(window->GetScreenRect());
}

// How high the glyphs of "gefunden !" stand at the standard text size, from
// the top of "f" and "d" to the foot of "g", in the default 10-point font and
// in the large default font (DejaVu Sans 16, tests/app/large-font).
constexpr int STANDARD_POINTS = 10;
int standardGlyphHeight(int points) {
    return points == STANDARD_POINTS ? 14 : points == 16 ? 20 : 0;
}

// The status text at the user's text size: whole (the toolkit would shorten
// it with an ellipsis), never smaller than at the standard text size (with a
// large default font, than that font at the standard size), on one line
// where it fits and on two inside the status bar where it does not. Read
// from the screen: the glyphs' height on each line, and the text by OCR.
TEST_F(TextScaleTest, TheStatusTextStandsWholeAndNeverSmallerThanAtTheStandardSize) {
    int statusBarPaints = 0;
    frame->m_statusBar->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++statusBarPaints;
        event.Skip();
    });
    const TemporaryFolder folder("text-scale-test");
    ASSERT_FALSE(folder.path().empty());
    const int userPoints = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    const int smallestGlyphHeight = standardGlyphHeight(userPoints);
    ASSERT_GT(smallestGlyphHeight, 0) << "no glyph height measured for a " << userPoints << "-point font";
    for (bool plugged : {false, true}) {
        sim.setPlugged(board, plugged);
        // One tick from the timer, as in the running program: the status
        // bar's repaint of a tick called from the test may not reach the screen.
        const int paints = statusBarPaints;
        frame->m_timer->StartOnce(1);
        ASSERT_TRUE(waitUntil([&] { return statusBarPaints > paints; })) << "the status bar was not repainted";
        spin(200);
        const std::string text = statusText();
        SCOPED_TRACE(text + " at text scale " + std::to_string(textScale()) + ", " + std::to_string(userPoints) +
                     "-point default font, drawn at " + std::to_string(frame->m_statusBar->GetFont().GetPointSize()) +
                     " points");
        EXPECT_FALSE(frame->m_statusBar->GetField(0).IsEllipsized());

        const wxRect bar(wxPoint(0, 0), frame->m_statusBar->GetSize());
        wxRect field;
        frame->m_statusBar->GetFieldRect(0, field);
        const wxImage shot = screenOfWindow(frame->m_statusBar);
        const auto inField = [&](int x, int y) { return pixel(shot, field.x + x, field.y + y); };
        const std::vector<InkLine> lines =
            inkLines(field.width, field.height, [&](int x, int y) { return isInk(inField(x, y)); });
        ASSERT_GE(lines.size(), 1u) << "no text drawn in the status bar";
        EXPECT_LE(lines.size(), 2u);
        std::string measured;
        for (const InkLine& line : lines) {
            measured += std::to_string(line.width()) + " x " + std::to_string(line.height()) + " px; ";
            // The field ends before the size grip where the toolkit draws one.
            EXPECT_LT(line.right, field.width - 1) << "the text runs to the field's end";
            EXPECT_GT(field.y + line.top, bar.y) << "cut off at the top";
            EXPECT_LT(field.y + line.bottom, bar.GetBottom()) << "cut off at the bottom";
        }
        // Both texts end in "gefunden !", whose line holds the tallest glyphs.
        EXPECT_GE(lines.back().height(), smallestGlyphHeight) << "glyphs smaller than at the standard text size";
        RecordProperty(plugged ? "found" : "not_found", measured);
        std::cout << text << ": " << lines.size() << " line(s), " << measured << "status bar " << bar.height
                  << " px high\n";
        const auto withoutBlanks = [](std::string s) {
            s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
            return s;
        };
        const std::string read = readByOcr(
            field.width, field.height,
            [&](int x, int y) {
                const wxColour c = inField(x, y);
                return (c.Red() + c.Green() + c.Blue()) / 3;
            },
            folder.path());
        EXPECT_EQ(withoutBlanks(read), withoutBlanks(text)) << "read by OCR: " << read;

        if (textScale() == 1.0 && userPoints == STANDARD_POINTS) {
            // As the window always was: the default font on one line.
            EXPECT_EQ(frame->m_statusBar->GetFont().GetPointSize(), STANDARD_POINTS);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].height(), standardGlyphHeight(STANDARD_POINTS));
            int wholeWidth = 0;
            frame->m_statusBar->GetTextExtent(text, &wholeWidth, nullptr);
            // The glyphs' ink is a little narrower than the text's advance.
            EXPECT_NEAR(lines[0].width(), wholeWidth, 6) << "drawn narrower or wider than the whole text";
        }
    }
}

#endif  // __WXGTK__: the toolkit draws the status bar, and Tesseract reads it

// With a quantity the row holds three radio buttons: at every text scale each
// stands whole in the window, beside the others and clear of the chart
// field, and the quantity's reading stands whole in the value box.
TEST_F(TextScaleTest, AQuantitysRowAndReadingStandWholeInTheWindow) {
    frame->Destroy();
    waitUntil([] { return wxTopLevelWindows.empty(); });
    frame = new FrameInReach(Quantity{"F\xC3\xBCllstand", "cm", 2, {{0, 0}, {3.6, 100}}});
    frame->m_timer->Stop();
    frame->Show();
    ASSERT_TRUE(waitUntil([this] { return frame->paints > 0; }));

    const wxRect client(frame->GetClientSize());
    const wxRect field(CHART_LEFT, CHART_TOP, CHART_WIDTH, CHART_HEIGHT);
    const wxWindow* radios[] = {frame->m_voltRadio, frame->m_rawRadio, frame->m_quantityRadio};
    for (const wxWindow* radio : radios) {
        const wxRect rect = radio->GetRect();
        const std::string what = radio->GetLabel().utf8_string();
        EXPECT_TRUE(client.Contains(rect)) << what << " at " << rect.x << ".." << rect.GetRight();
        EXPECT_FALSE(field.Intersects(rect)) << what << " at rows " << rect.y << ".." << rect.GetBottom();
        EXPECT_LE(radio->GetBestSize().x, rect.width) << what << " is cut";
        for (const wxWindow* other : radios) {
            if (other != radio) {
                EXPECT_FALSE(rect.Intersects(other->GetRect())) << what << " runs into " << other->GetLabel();
            }
        }
    }
    frame->m_quantityRadio->SetValue(true);
    start();
    sample(1023);
    ASSERT_EQ(valueText(), "      100.00 cm");
    expectWholeInBox("quantity");
}

// Each button's label lies inside the button, clear of its edge; looked for
// in a band around the button, where an overflowing label would show.
TEST_F(TextScaleTest, StartAndStopLabelsStayInsideTheirButtons) {
    for (bool running : {false, true}) {
        if (running) start();
        shown();
        const wxImage screen = screenOfClientArea(frame);
        for (const wxButton* button : {frame->m_startButton, frame->m_stopButton}) {
            const wxRect rect = button->GetRect();
            SCOPED_TRACE(button->GetLabel().ToStdString() + (button->IsEnabled() ? " enabled" : " disabled") +
                         " at text scale " + std::to_string(textScale()) + ", " +
                         std::to_string(button->GetFont().GetPointSize()) + " points");
            EXPECT_EQ(rect.GetSize(), wxSize(70, 25));
            const Ink inside = inkIn(screen, wxRect(rect).Deflate(1));
            const Ink around = inkIn(screen, wxRect(rect).Inflate(14, 8));
            EXPECT_GT(inside.pixels, 20) << "no label drawn";
            EXPECT_EQ(around.pixels, inside.pixels)
                << "label ink outside the button: columns " << around.left << ".." << around.right << ", rows "
                << around.top << ".." << around.bottom << "; button " << rect.x << ".." << rect.GetRight() << ", "
                << rect.y << ".." << rect.GetBottom();
        }
    }
}

}  // namespace
