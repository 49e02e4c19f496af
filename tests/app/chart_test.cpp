/*
 * Drives the real window sample by sample and compares the chart's pixels with the expected trace,
 * sweep line and field. Samples come either as raw board values through a tick or as levels
 * plotted directly; both advance the same sweep position and last level, so what a pixel should be
 * depends on the samples before it. The expected columns follow from that count: sample n draws
 * its yellow line in column 20 + n and, from the second on, a red segment from column 18 + n to 19
 * + n. The last test also compares the screen itself with the chart image.
 */
#include "expected_window.h"
#include "window_fixture.h"

namespace {

const wxColour YELLOW(255, 255, 0);
const wxColour RED(255, 0, 0);
const wxColour BLACK(0, 0, 0);

// The bounds are inclusive. The sweep's last position draws in RIGHT + 1, one column outside the
// field, which is why several checks reach that far.
constexpr int LEFT = CHART_LEFT, TOP = CHART_TOP, RIGHT = CHART_RIGHT, BOTTOM = CHART_BOTTOM;

bool inField(int x, int y) {
    return x >= LEFT && x <= RIGHT && y >= TOP && y <= BOTTOM;
}

// Columns of the field (plus the one right of it) holding a pixel of that colour.
std::vector<int> columnsWith(const wxImage& image, const wxColour& colour) {
    // Searches the whole image, so a stray pixel outside the field shows up too. Each column is
    // listed once, in ascending order, ready to compare with a list.
    std::vector<int> columns;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (pixel(image, x, y) == colour) {
                columns.push_back(x);
                break;
            }
    return columns;
}

void expectColumn(const wxImage& image, int x, const wxColour& colour, const char* what) {
    // A fatal check in a helper ends the helper, not the test: one wrong column gives one message
    // instead of one for each row.
    for (int y = TOP; y <= BOTTOM; ++y) ASSERT_EQ(pixel(image, x, y), colour) << what << " at " << x << "," << y;
}

class ChartTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A stopped window's tick plots nothing, so the sweep has to be running before the first
        // sample.
        start();
    }

    // A sample of the given level plotted and shown, as a tick does after reading.
    void plot(float level) {
        // Sets the level directly, bypassing the board and the conversion from a raw value, so a
        // test can use exact fractions.
        currentLevel = level;
        frame->PlotSample();
        frame->RefreshChart();
    }

    // Every pixel outside the field (and the sweep's column beyond it) as it was at start.
    void expectOutsideUnchanged(const wxImage& before, const wxImage& after) {
        // The column right of the field is left out because it starts in the button face's colour
        // and is black once the sweep has wrapped.
        for (int y = 0; y < before.GetHeight(); ++y)
            for (int x = 0; x < before.GetWidth(); ++x)
                if (!inField(x, y) && !(x == RIGHT + 1 && y >= TOP && y <= BOTTOM)) {
                    ASSERT_EQ(pixel(after, x, y), pixel(before, x, y)) << "pixel " << x << "," << y;
                }
    }
};

TEST_F(ChartTest, BeforeTheFirstSampleTheFieldIsBlackOnTheButtonFace) {
    const wxImage chart = chartImage();
    // Column 264 is the furthest the sweep draws in and row 219 the field's last, so the image
    // needs at least 265 by 220 pixels.
    ASSERT_GE(chart.GetWidth(), 265);
    ASSERT_GE(chart.GetHeight(), 220);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (int y = 0; y < chart.GetHeight(); ++y)
        for (int x = 0; x < chart.GetWidth(); ++x)
            ASSERT_EQ(pixel(chart, x, y), inField(x, y) ? BLACK : face) << "pixel " << x << "," << y;
}

TEST_F(ChartTest, TheFirstSampleDrawsOnlyTheSweepLineAndTheSecondTheFirstSegment) {
    sample(1023);
    wxImage chart = chartImage();
    expectColumn(chart, 21, YELLOW, "first sweep line");
    EXPECT_EQ(columnsWith(chart, YELLOW), std::vector<int>{21});
    EXPECT_TRUE(columnsWith(chart, RED).empty()) << "no trace before the second sample";
    // The column list cannot tell how tall the line is; these two pixels show that it ends at the
    // field's edges.
    EXPECT_NE(pixel(chart, 21, TOP - 1), YELLOW);
    EXPECT_NE(pixel(chart, 21, BOTTOM + 1), YELLOW);

    sample(0);
    chart = chartImage();
    EXPECT_EQ(columnsWith(chart, YELLOW), std::vector<int>{22});
    EXPECT_EQ(columnsWith(chart, RED), (std::vector<int>{20, 21}));
    // From (20, 80) down to (21, 219), the end pixel left to the next segment.
    for (int y = TOP; y <= BOTTOM; ++y) {
        // The 139 rows are shared between the two columns: 80 to 149 in column 20, 150 to 218 in
        // column 21. 41 - column is the other of the two, which must not be red in that row.
        const int column = y < 150 ? 20 : 21;
        EXPECT_EQ(pixel(chart, column, y) == RED, y != BOTTOM) << column << "," << y;
        EXPECT_NE(pixel(chart, 41 - column, y), RED) << 41 - column << "," << y;
    }
}

TEST_F(ChartTest, LevelZeroIsTheBottomRowAndLevelOneTheTopRow) {
    // A segment paints its start but not its end, so a level shows on its row only once the next
    // sample follows. The fifth sample is what paints (23, TOP); column 22 is left out, as the
    // rise from bottom to top starts there.
    for (float level : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f}) plot(level);
    const wxImage chart = chartImage();
    EXPECT_EQ(pixel(chart, 20, BOTTOM), RED);
    EXPECT_EQ(pixel(chart, 21, BOTTOM), RED);
    EXPECT_EQ(pixel(chart, 23, TOP), RED);
    for (int x : {20, 21, 23})
        for (int y : {TOP - 1, BOTTOM + 1}) EXPECT_NE(pixel(chart, x, y), RED) << x << "," << y;
}

TEST_F(ChartTest, AfterAFullSweepTheFieldIsClearedAndTheSweepStartsAgain) {
    const wxImage start = chartImage();
    // The 243rd sample stands at position 242, and 21 + 242 is 263, the field's last column.
    for (int i = 0; i < 243; ++i) plot((i % 50) / 50.0f);
    EXPECT_EQ(columnsWith(chartImage(), YELLOW), std::vector<int>{RIGHT}) << "the sweep stands in the last column";

    plot(0.5f);  // the 244th
    wxImage chart = chartImage();
    // The sample that wraps leaves neither its line nor its segment behind, and blackens the extra
    // column as well.
    for (int x = LEFT; x <= RIGHT + 1; ++x) expectColumn(chart, x, BLACK, "after the wrap");
    expectOutsideUnchanged(start, chart);
    EXPECT_EQ(sweepColumn, 0);

    plot(0.9f);
    chart = chartImage();
    EXPECT_EQ(columnsWith(chart, YELLOW), std::vector<int>{21});
    // The first sample after the wrap draws no segment, so no stroke runs back across the field
    // from the old sweep's end.
    EXPECT_TRUE(columnsWith(chart, RED).empty());
}

TEST_F(ChartTest, StoppingAndRestartingContinuesTheSweepAndTheTrace) {
    for (int value : {0, 1023, 0}) sample(value);
    const wxImage before = chartImage();
    stop();
    sample(500);  // a stopped tick plots nothing
    EXPECT_TRUE(chartImage().IsOk());
    for (int x = LEFT; x <= RIGHT + 1; ++x)
        for (int y = TOP; y <= BOTTOM; ++y) ASSERT_EQ(pixel(chartImage(), x, y), pixel(before, x, y));

    start();
    sample(1023);
    const wxImage chart = chartImage();
    EXPECT_EQ(columnsWith(chart, YELLOW), std::vector<int>{24});
    EXPECT_EQ(columnsWith(chart, RED), (std::vector<int>{20, 21, 22, 23}));
    // The third sample's segment stopped short of this pixel, so only a new segment starting at
    // level 0 paints it. Had the stopped tick's 500 been taken as the last level, the segment
    // would start on row 151.
    EXPECT_EQ(pixel(chart, 22, BOTTOM), RED) << "the new run starts from the last level of the old one";
}

TEST_F(ChartTest, AValueAboveFullScaleStaysInsideTheField) {
    const wxImage start = chartImage();
    // The third sample is within range on purpose: its segment starts at (21, TOP), the pixel
    // checked below, and the trace then has to climb back to the clamped row.
    for (int value : {65535, 65535, 512, 40000, 65535}) sample(value);
    const wxImage chart = chartImage();
    expectOutsideUnchanged(start, chart);
    EXPECT_EQ(pixel(chart, 21, TOP), RED) << "clamped to the top row";
    // 65535 / 1023 * 3.6 V is 230.622 V: only the row is limited, not the number shown.
    EXPECT_EQ(valueText(), "      230.622V") << "the value box is not clamped";
}

TEST_F(ChartTest, TheScreenShowsTheChartAfterEachSampleAndAfterARepaint) {
    for (int value : {0, 1023, 300, 700, 1023, 0, 512}) sample(value);
    const wxImage chart = chartImage();
    // The tick asks for the repaint; the toolkit's next frame carries it out.
    const int paintsAfterTicks = frame->paints;
    ASSERT_TRUE(waitUntil([&] { return frame->paints > paintsAfterTicks; })) << "the tick asked for no repaint";
    spin(50);
    auto expectScreenMatchesChart = [&](const char* when) {
        const wxImage screen = screenOfClient(frame);
        for (int y = TOP; y <= BOTTOM; ++y)
            for (int x = LEFT; x <= RIGHT + 1; ++x)
                ASSERT_EQ(pixel(screen, x, y), pixel(chart, x, y)) << when << ": pixel " << x << "," << y;
    };
    expectScreenMatchesChart("after the ticks");

    const int paints = frame->paints;
    // No sample comes with this repaint, so the window has to show the chart as it stands, without
    // advancing the sweep. The image to compare with is still the one taken before the first
    // repaint.
    frame->Refresh();
    ASSERT_TRUE(waitUntil([&] { return frame->paints > paints; }));
    spin(50);
    expectScreenMatchesChart("after a repaint");
}

}  // namespace
