// The real window given a quantity: its third radio button beside volts and
// raw, the value box showing the reading in it, and the copy command.
#include <wx/clipbrd.h>
#include <wx/tooltip.h>

#include <climits>

#include "expected_window.h"
#include "german_locale.h"
#include "window_fixture.h"
#ifdef __WXGTK__
#include "x_screen.h"
#endif

namespace {

Quantity level(const std::string& name = "F\xC3\xBCllstand") {
    return Quantity{name, "cm", 2, {{0, 0}, {3.6, 100}}};
}

class QuantityWindowTest : public WindowTest {
protected:
    std::optional<Quantity> quantity() const override { return level(); }

    void expectRadios(bool enabled, const char* when) {
        for (const wxRadioButton* radio : {frame->m_voltRadio, frame->m_rawRadio, frame->m_quantityRadio})
            EXPECT_EQ(radio->IsEnabled(), enabled) << radio->GetLabel() << " " << when;
    }
};

// The row holds three buttons within the window's width; a name too long
// for its third of the row is cut short on screen and kept whole for a
// screen reader and the tooltip. Everything else stays where it was.
TEST_F(QuantityWindowTest, TheThirdRadioButtonStandsInTheRowBesideTheOthers) {
    struct Case {
        std::string name;
        bool cut;
    };
    const Case cases[] = {
        {"F\xC3\xBCllstand", false},
        {"F\xC3\xBCllstand des Beckens Nummer 2", true},  // 32 characters, the longest name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new FrameInReach(level(c.name));
        window->m_timer->Stop();
        window->Show();
        ASSERT_TRUE(waitUntil([&] { return window->paints > 0; }));
        wxRadioButton* radio = window->m_quantityRadio;
        ASSERT_NE(radio, nullptr);
        const wxString name = wxString::FromUTF8(c.name);
        if (c.cut) {
            const wxString label = radio->GetLabel();
            EXPECT_TRUE(label.EndsWith("...")) << label;
            EXPECT_TRUE(name.StartsWith(label.Left(label.length() - 3))) << label;
            ASSERT_NE(radio->GetToolTip(), nullptr);
            EXPECT_EQ(radio->GetToolTip()->GetTip(), name);
        } else {
            EXPECT_EQ(radio->GetLabel(), name);
            EXPECT_EQ(radio->GetToolTip(), nullptr);
        }
        // In the same group, after the other two in the tab order.
        EXPECT_EQ(radio->GetPrevSibling(), window->m_rawRadio);
        EXPECT_FALSE(radio->HasFlag(wxRB_GROUP));

        EXPECT_EQ(window->GetSize(), wxSize(300, 330));
        EXPECT_EQ(window->m_valueText->GetSize(), wxSize(246, 45));
        const wxRect client(window->GetClientSize());
        const wxRect field(CHART_LEFT, CHART_TOP, CHART_WIDTH, CHART_HEIGHT);
        const wxWindow* radios[] = {window->m_voltRadio, window->m_rawRadio, radio};
        for (const wxWindow* control : radios) {
            const wxRect rect = control->GetRect();
            const std::string what = control->GetLabel().utf8_string();
            EXPECT_TRUE(client.Contains(rect)) << what << " at " << rect.x << ".." << rect.GetRight();
            EXPECT_FALSE(field.Intersects(rect)) << what << " at rows " << rect.y << ".." << rect.GetBottom();
            // The label stands whole in the button's place.
            EXPECT_LE(control->GetBestSize().x, rect.width) << what;
            for (const wxWindow* other : radios) {
                if (other != control) {
                    EXPECT_FALSE(rect.Intersects(other->GetRect())) << what;
                }
            }
        }
        window->Destroy();
        ASSERT_TRUE(waitUntil([&] { return wxTopLevelWindows.GetCount() == 1; }));
    }
}

// What the screen shows of a window's client area, once it has settled, and
// the rows its radio buttons take.
struct ShownWindow {
    wxImage screen;
    int rowTop, rowBottom;
};

ShownWindow shownWindow(FrameInReach* window) {
    spin(500);
#ifdef __WXGTK__
    // Straight from the X server: the toolkit's screen context may hand back an earlier copy.
    ShownWindow shown{xScreenshot(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize())), INT_MAX, 0};
#else
    ShownWindow shown{screenOfClient(window), INT_MAX, 0};
#endif
    for (const wxWindow* radio : {window->m_voltRadio, window->m_rawRadio, window->m_quantityRadio}) {
        if (!radio) continue;
        shown.rowTop = std::min(shown.rowTop, radio->GetRect().y);
        shown.rowBottom = std::max(shown.rowBottom, radio->GetRect().GetBottom());
    }
    return shown;
}

// Outside the radio row the window looks exactly as one without a quantity:
// the value box, the chart, the buttons and the status bar, pixel for pixel.
TEST_F(QuantityWindowTest, OutsideTheRadioRowTheWindowLooksAsOneWithoutAQuantity) {
    const ShownWindow with = shownWindow(frame);
    frame->Hide();
    auto* plain = new FrameInReach;
    plain->m_timer->Stop();
    plain->Show();
    ASSERT_TRUE(waitUntil([&] { return plain->paints > 0; }));
    const ShownWindow without = shownWindow(plain);
    plain->Destroy();
    ASSERT_EQ(with.screen.GetSize(), without.screen.GetSize());
    EXPECT_EQ(with.rowTop, without.rowTop);
    EXPECT_EQ(with.rowBottom, without.rowBottom);
    int differing = 0;
    for (int y = 0; y < with.screen.GetHeight(); ++y) {
        if (y >= std::min(with.rowTop, without.rowTop) && y <= std::max(with.rowBottom, without.rowBottom)) continue;
        for (int x = 0; x < with.screen.GetWidth(); ++x)
            if (pixel(with.screen, x, y) != pixel(without.screen, x, y) && differing++ == 0)
                ADD_FAILURE() << "first differing pixel " << x << "," << y;
    }
    EXPECT_EQ(differing, 0);
}

// Chosen while stopped, the quantity is shown at every tick in the volts'
// font, its button kept through Start and Stop; the radio buttons cannot be
// changed while sampling runs; Ctrl+C copies the quantity as it is shown.
TEST_F(QuantityWindowTest, TheChosenQuantityIsShownAndCopiedWhileSamplingRuns) {
    const ScopedGermanLocale german;
    ASSERT_TRUE(german.switched()) << "the German locale is missing (tools/install-deps --test)";
    click(frame->m_quantityRadio);
    ASSERT_TRUE(waitUntil([&] { return frame->m_quantityRadio->GetValue(); }));
    EXPECT_FALSE(frame->m_voltRadio->GetValue());
    EXPECT_FALSE(frame->m_rawRadio->GetValue());
    expectRadios(true, "stopped");

    start();
    expectRadios(false, "while sampling");
    struct Case {
        int raw;
        const char* shown;
    };
    const Case cases[] = {{0, "      0.00 cm"}, {512, "      50.05 cm"}, {1023, "      100.00 cm"}};
    for (const Case& c : cases) {
        sample(c.raw);
        EXPECT_EQ(valueText(), c.shown) << c.raw;
        EXPECT_EQ(valueFontSize(), 25) << c.raw;
        EXPECT_TRUE(frame->m_quantityRadio->GetValue()) << c.raw;
        EXPECT_FALSE(frame->m_voltRadio->GetValue() || frame->m_rawRadio->GetValue()) << c.raw;
    }
    frame->m_stopButton->SetFocus();
    wxUIActionSimulator().Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "100.00 cm"; }, 5000)) << clipboardText();

    stop();
    expectRadios(true, "after Stop");
    EXPECT_TRUE(frame->m_quantityRadio->GetValue());
    // The next run goes on in the quantity.
    start();
    sample(512);
    EXPECT_EQ(valueText(), "      50.05 cm");
}

// A number and unit wider than the box would wrap onto a line the box hides:
// such a text gets a smaller font at which it stands on one line.
TEST_F(QuantityWindowTest, AQuantityWiderThanTheBoxGetsAFontAtWhichItFitsOnOneLine) {
    stop();
    frame->Destroy();
    waitUntil([] { return wxTopLevelWindows.empty(); });
    frame = new FrameInReach(Quantity{"Menge", "Liter pro Minute", 6, {{0, 0}, {3.6, 100}}});
    frame->m_timer->Stop();
    frame->Show();
    ASSERT_TRUE(waitUntil([this] { return frame->paints > 0; }));
    frame->m_quantityRadio->SetValue(true);
    start();
    sample(512);
    EXPECT_EQ(valueText(), "      50.048876 Liter pro Minute");
    EXPECT_LT(valueFontSize(), 25);
    int width = 0;
    frame->m_valueText->GetTextExtent(frame->m_valueText->GetValue(), &width, nullptr);
    EXPECT_LE(width, frame->m_valueText->GetClientSize().x);
}

}  // namespace
