/*
 * Checks the chart's pixel arithmetic with plain numbers, without a window. A level becomes a row
 * from 80 (full scale) to 219 (zero), a sweep position becomes the columns to draw in, and two
 * rows become the vertical runs that join them. The sweep position is handed from step to step by
 * the caller, through nextColumn, until it returns to 0. Rows and run ends are inclusive
 * throughout.
 */
#include "chart_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RowCase {
    const char* name;
    float level;
    int row;
};

// The field spans 139 row steps. Level 0.5 lies 69.5 steps up and is expected 70 up, on row 149;
// raw 1 lies only 0.14 up and stays on row 219. Levels outside 0 to 1 are held at the edge rows.
TEST(RowOfLevelTest, MapsLevelsIntoTheField) {
    const RowCase cases[] = {
        {"level 1 on the top row", 1.0f, 80},
        {"level 0 on the bottom row", 0.0f, 219},
        {"half way", 0.5f, 149},
        {"raw 512", 512.0f / 1023.0f, 149},
        {"raw 1", 1.0f / 1023.0f, 219},
        {"raw 1022", 1022.0f / 1023.0f, 80},
        {"above full scale stays on the top row", 65535.0f / 1023.0f, 80},
        {"just above full scale", 1.01f, 80},
        {"below zero stays on the bottom row", -0.5f, 219},
    };
    for (const auto& c : cases) EXPECT_EQ(rowOfLevel(c.level), c.row) << c.name;
}

// Neighbouring raw values often share a row, 1024 values on 140 rows, so equal rows are allowed
// and only a step back down is an error.
TEST(RowOfLevelTest, FallsAsTheLevelRises) {
    int last = rowOfLevel(0.0f);
    for (int raw = 1; raw <= 1023; ++raw) {
        const int row = rowOfLevel(raw / 1023.0f);
        ASSERT_LE(row, last) << raw;
        ASSERT_GE(row, 80);
        last = row;
    }
}

TEST(SweepStepTest, FirstColumnDrawsOnlyTheSweepLine) {
    const SweepStep step = sweepStep(0);
    EXPECT_EQ(step.sweepLine, 21);
    EXPECT_FALSE(step.hasSegment);
    EXPECT_FALSE(step.wraps);
    EXPECT_EQ(step.nextColumn, 1);
}

// The segment ends in column 21, where the step before had its sweep line; that line has to go
// before the trace is drawn there.
TEST(SweepStepTest, LaterColumnsEraseTheOldLineAndDrawASegment) {
    const SweepStep step = sweepStep(1);
    EXPECT_EQ(step.sweepLine, 22);
    EXPECT_TRUE(step.hasSegment);
    EXPECT_EQ(step.segmentStart, 20);
    EXPECT_EQ(step.segmentEnd, 21);
    EXPECT_EQ(step.nextColumn, 2);
}

// Position k puts the line in column 21 + k, so the last one, 243, reaches 264 and hands back 0.
// The bound on the line also ends the loop if the position never returned to 0.
TEST(SweepStepTest, WrapsAfter244Samples) {
    int32_t k = 0;
    int samples = 0;
    do {
        const SweepStep step = sweepStep(k);
        ASSERT_LE(step.sweepLine, 264);
        EXPECT_EQ(step.wraps, samples == 243) << samples;
        k = step.nextColumn;
        ++samples;
    } while (k != 0);
    EXPECT_EQ(samples, 244);
    EXPECT_EQ(sweepStep(243).sweepLine, 264);
}

}  // namespace

namespace {

struct SegmentCase {
    const char* name;
    int fromRow, toRow;
    std::vector<ColumnRun> runs;
};

// The end pixel is left out because the next segment starts on it. A span over one row is shared
// between two columns: from 80 to 219 column 20 takes the 70 rows to 149, and column 21 the 69
// from 150 to 218.
TEST(TraceSegmentTest, PaintsTheStartPixelButNotTheEndPixel) {
    const SegmentCase cases[] = {
        {"flat", 219, 219, {{20, 219, 219}}},
        {"one row up", 150, 149, {{20, 150, 150}}},
        {"one row down", 150, 151, {{20, 150, 150}}},
        {"two rows down", 100, 102, {{20, 100, 100}, {21, 101, 101}}},
        {"top to bottom", 80, 219, {{20, 80, 149}, {21, 150, 218}}},
        {"bottom to top", 219, 80, {{20, 150, 219}, {21, 81, 149}}},
        {"four rows up", 104, 100, {{20, 103, 104}, {21, 101, 102}}},
    };
    for (const auto& c : cases) {
        const TraceSegment segment = traceSegment(20, c.fromRow, c.toRow);
        // Fatal, since the loop below uses this count to index the expected runs.
        ASSERT_EQ(segment.count, int(c.runs.size())) << c.name;
        for (int i = 0; i < segment.count; ++i) {
            EXPECT_EQ(segment.runs[i].column, c.runs[i].column) << c.name << " run " << i;
            EXPECT_EQ(segment.runs[i].top, c.runs[i].top) << c.name << " run " << i;
            EXPECT_EQ(segment.runs[i].bottom, c.runs[i].bottom) << c.name << " run " << i;
        }
    }
}

TEST(TraceSegmentTest, CoversEveryRowBetweenItsEndsOnce) {
    for (int from = 80; from <= 219; from += 7) {
        for (int to = 80; to <= 219; to += 5) {
            const TraceSegment segment = traceSegment(20, from, to);
            int rows = 0;
            for (int i = 0; i < segment.count; ++i) rows += segment.runs[i].bottom - segment.runs[i].top + 1;
            // Without its end pixel a segment has as many rows as the distance between its ends; a
            // flat one still paints its start pixel, hence at least 1.
            const int span = from < to ? to - from : from - to;
            ASSERT_EQ(rows, span <= 1 ? 1 : span) << from << "->" << to;
        }
    }
}

}  // namespace
