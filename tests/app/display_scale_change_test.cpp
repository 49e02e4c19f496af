// The window moved to a display of another scale (Windows only).
#include "expected_window.h"
#include "window_fixture.h"

namespace {

struct Scaled {
    int dpi;
    wxSize frame, valueBox, button;
    wxRect field;  // the chart field, edges as the toolkit's rectangles count them
};

// Written out from the layout's pixels (frame 300 x 330, value box 246 x 45,
// buttons 70 x 25, field 20,80 244 x 140), each multiplied by the scale and
// rounded half up.
const Scaled SCALES[] = {
    {120, {375, 413}, {308, 56}, {88, 31}, {25, 100, 305, 175}},
    {144, {450, 495}, {369, 68}, {105, 38}, {30, 120, 366, 210}},
    {192, {600, 660}, {492, 90}, {140, 50}, {40, 160, 488, 280}},
    {96, {300, 330}, {246, 45}, {70, 25}, {CHART_LEFT, CHART_TOP, CHART_WIDTH, CHART_HEIGHT}},
};

// On Windows the toolkit answers WM_DPICHANGED by making every control's
// font for the new scale and then sending the window wxEVT_DPI_CHANGED; the
// window lays itself out in its handler. wine 8 knows per-monitor awareness
// in its first form only, for which the toolkit leaves the message to
// Windows, so the test starts the toolkit's answer itself.
class DisplayScaleChangeTest : public WindowTest {
protected:
    void moveToDisplayOf(int dpi) {
        frame->MSWUpdateOnDPIChange(wxSize(dpi_, dpi_), wxSize(dpi, dpi));
        dpi_ = dpi;
        spin(300);
    }

    int dpi_ = 96;  // the test display's own
};

// Every chart pixel of `before` (at 96 dpi) as a block of `after` (scaled).
void expectChartCarriedOver(const wxImage& before, const wxImage& after, const Scaled& scale) {
    const double factor = scale.dpi / 96.0;
    auto edge = [&](int given) { return static_cast<int>(given * factor + 0.5); };
    for (int row = CHART_TOP; row <= CHART_BOTTOM; ++row)
        for (int column = CHART_LEFT; column <= CHART_RIGHT + 1; ++column)
            for (int y = edge(row); y < edge(row + 1); ++y)
                for (int x = edge(column); x < edge(column + 1); ++x)
                    ASSERT_EQ(pixel(after, x, y), pixel(before, column, row))
                        << "screen pixel " << x << "," << y << " of chart pixel " << column << "," << row << " at "
                        << scale.dpi;
}

TEST_F(DisplayScaleChangeTest, TheLayoutAndTheChartFollowTheDisplaysScale) {
    start();
    for (int raw : {100, 900, 900, 500, 1023, 0, 0, 700}) {
        currentLevel = raw / 1023.0f;
        frame->PlotSample();
    }
    const wxImage atStandard = chartImage();

    for (const Scaled& scale : SCALES) {
        moveToDisplayOf(scale.dpi);
        EXPECT_EQ(frame->GetSize(), scale.frame) << scale.dpi;
        EXPECT_EQ(frame->m_valueText->GetSize(), scale.valueBox) << scale.dpi;
        EXPECT_EQ(frame->m_startButton->GetSize(), scale.button) << scale.dpi;
        EXPECT_EQ(frame->m_stopButton->GetSize(), scale.button) << scale.dpi;

        // The controls stand in the client area, clear of the chart field.
        const wxRect client(frame->GetClientSize());
        const std::initializer_list<wxWindow*> controls = {frame->m_valueText, frame->m_voltRadio, frame->m_rawRadio,
                                                           frame->m_startButton, frame->m_stopButton};
        for (wxWindow* control : controls) {
            EXPECT_TRUE(client.Contains(control->GetRect())) << control->GetLabel() << " at " << scale.dpi;
            EXPECT_FALSE(control->GetRect().Intersects(scale.field)) << control->GetLabel() << " at " << scale.dpi;
        }
        expectChartCarriedOver(atStandard, chartImage(), scale);
    }
    // Back at 96 dpi the chart is the one drawn there, pixel for pixel.
    const wxImage back = chartImage();
    for (int y = CHART_TOP; y <= CHART_BOTTOM; ++y)
        for (int x = CHART_LEFT; x <= CHART_RIGHT + 1; ++x)
            ASSERT_EQ(pixel(back, x, y), pixel(atStandard, x, y)) << "pixel " << x << "," << y;
}

}  // namespace
