// The rows that wait for their file: in order, bounded, and every one that
// had to go counted.
#include "waiting_rows.h"

#include <gtest/gtest.h>

namespace {

Reading readingOf(int raw) {
    Reading reading;
    reading.state = ReadingState::ok;
    reading.raw = raw;
    return reading;
}

TEST(WaitingRowsTest, TheOldestGoFirstWhenFullAndEveryOneThatWentIsCounted) {
    WaitingRows rows(3);
    for (int raw = 1; raw <= 3; ++raw) EXPECT_FALSE(rows.add(readingOf(raw)));
    EXPECT_TRUE(rows.add(readingOf(4))) << "the first drop is told";
    EXPECT_FALSE(rows.add(readingOf(5))) << "once, not at every row";
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.takeDropped(), 2u);
    EXPECT_EQ(rows.takeDropped(), 0u);
    for (int raw = 3; raw <= 5; ++raw) {
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.oldest().raw, raw) << "in the order they came";
        rows.removeOldest();
    }
    EXPECT_TRUE(rows.empty());
    for (int raw = 6; raw <= 8; ++raw) EXPECT_FALSE(rows.add(readingOf(raw)));
    EXPECT_TRUE(rows.add(readingOf(9))) << "full again after the count was taken: told again";
}

TEST(WaitingRowsTest, TheDefaultKeepsAtLeastAnHourOfTicks) {
    EXPECT_GE(WaitingRows().capacity(), 3600u * 10);
}

}  // namespace
