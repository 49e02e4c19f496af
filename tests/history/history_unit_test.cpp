// The values the history shows: a quantity that falls as the volts rise
// keeps its axis and extremes the right way up, and one that bends among the
// readings gets the mean of its values, not the value of the mean reading.
#include "history_unit.h"

#include <gtest/gtest.h>

#include "history_test_support.h"
#include "value_text.h"

namespace {

// 100 at 0 V down to 0 at 3.6 V.
const Quantity FALLING{"Pegel", "cm", 1, {{0, 100}, {3.6, 0}}};
// Up to 100 at half scale, then flat: bends at raw 511.5.
const Quantity BENDING{"Temperatur", "°C", 2, {{0, 0}, {1.8, 100}, {3.6, 100}}};
// Up and down again: its greatest value lies between two readings.
const Quantity PEAKED{"Höhe", "m", 0, {{0, 0}, {1.8, 50}, {3.6, 0}}};

TEST(HistoryUnitTest, RangesAndTextsOfEveryKind) {
    struct Case {
        const char* name;
        HistoryUnit unit;
        int rawMin, rawMax;
        double least, greatest;
        const char* leastText;
    };
    const Case cases[] = {
        {"volts", HistoryUnit::volts(), 0, 512, 0, voltsFromRaw(512), "0.000 V"},
        {"converter units", HistoryUnit::raw(), 3, 512, 3, 512, "3"},
        {"falling", HistoryUnit::of(FALLING), 0, 1023, 0, 100, "0.0 cm"},
        {"peaked between the readings", HistoryUnit::of(PEAKED), 100, 1000, quantityOfRaw(PEAKED, 1000), 50, "2 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [least, greatest] = c.unit.shownRange(c.rawMin, c.rawMax);
        EXPECT_DOUBLE_EQ(least, c.least);
        EXPECT_DOUBLE_EQ(greatest, c.greatest);
        EXPECT_EQ(c.unit.text(least), c.leastText);
    }
    EXPECT_EQ(HistoryUnit::raw().text(512.26, true), "512.3") << "a mean of converter units has a tenth more";
    EXPECT_EQ(HistoryUnit::of(BENDING).text(-0.001), "0.00 °C") << "never -0.00";
}

struct StatisticsCase {
    const char* name;
    Quantity quantity;
    std::vector<int> raws;  // a tick every 100 ms
    double min, max, mean;
    long long minAt, maxAt;  // ms
};

TEST(HistoryUnitTest, StatisticsInAQuantity) {
    const StatisticsCase cases[] = {
        // The least value is where the reading was greatest.
        {"falling", FALLING, {0, 1023, 512}, 0, 100, (100 + 0 + quantityOfRaw(FALLING, 512)) / 3, 100, 0},
        // 0 and 100 alternating: a mean of 50, where the mean reading's value would be 100.
        {"bending", BENDING, {0, 1023, 0, 1023}, 0, 100, 50, 0, 100},
        {"peaked",
         PEAKED,
         {200, 500, 512, 900},
         quantityOfRaw(PEAKED, 900),
         quantityOfRaw(PEAKED, 512),
         (quantityOfRaw(PEAKED, 200) + quantityOfRaw(PEAKED, 500) + quantityOfRaw(PEAKED, 512) +
          quantityOfRaw(PEAKED, 900)) /
             4,
         300,
         200},
    };
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryStore store;
        for (size_t i = 0; i < c.raws.size(); ++i)
            ASSERT_TRUE(store.append({at(static_cast<long long>(i) * 100), ReadingState::ok, c.raws[i]}));
        ASSERT_TRUE(store.append({at(static_cast<long long>(c.raws.size()) * 100), ReadingState::readError, 0}));
        const ShownStatistics shown = shownStatistics(store, at(0), at(10000), HistoryUnit::of(c.quantity));
        EXPECT_EQ(shown.readings, static_cast<long long>(c.raws.size()));
        EXPECT_EQ(shown.missing, 1);
        EXPECT_DOUBLE_EQ(shown.min, c.min);
        EXPECT_DOUBLE_EQ(shown.max, c.max);
        EXPECT_NEAR(shown.mean, c.mean, 1e-9);
        EXPECT_EQ(shown.minTime, at(c.minAt));
        EXPECT_EQ(shown.maxTime, at(c.maxAt));
    }
}

// Older seconds count with as many readings as they hold, at the value of their mean.
TEST(HistoryUnitTest, OlderSecondsWeighByTheirReadings) {
    HistoryRetention retention;
    retention.fullResolution = std::chrono::milliseconds(1);  // only the newest chunk stays tick by tick
    HistoryStore store(std::chrono::milliseconds(100), retention);
    // 100 s of 0, then 1023.
    for (int i = 0; i < 8192; ++i) ASSERT_TRUE(store.append({at(i * 100), ReadingState::ok, i < 1000 ? 0 : 1023}));
    ASSERT_GE(store.secondCount(), 400u);
    const ShownStatistics shown = shownStatistics(store, at(0), at(400000), HistoryUnit::of(BENDING));
    EXPECT_TRUE(shown.reduced);
    EXPECT_EQ(shown.readings, 4000);
    EXPECT_NEAR(shown.mean, (1000 * 0 + 3000 * 100) / 4000.0, 1e-9);
    EXPECT_DOUBLE_EQ(shown.min, 0);
    EXPECT_DOUBLE_EQ(shown.max, 100);
    EXPECT_EQ(shown.maxTime, at(100000)) << "the second that holds the first 1023";
}

}  // namespace
