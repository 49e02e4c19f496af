// The history's store: statistics, plot columns, the nearest reading and the
// reduction of old ticks, against known sequences and a plain recount.
#include "history_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <tuple>

#include "history_test_support.h"

namespace {

// The sequence a user would watch: 512 for 2 s, 1023 for 2 s, 1 s without
// readings, 0 for 2 s, a tick every 100 ms from T.
enum class Lapse { unplugged, stopped };

// The two lapses differ only in what the store is given for i = 40 to 49: ten noBoard ticks when
// unplugged, nothing at all when stopped. The tests below expect the same ten missing ticks from
// both, so for a stop the store has to infer them from the hole between 3900 ms and 5000 ms.
HistoryStore knownSequence(Lapse lapse) {
    HistoryStore store;
    for (int i = 0; i < 70; ++i) {
        // The zeros from 5000 ms on are real readings, which lets the tests tell a measured 0 from
        // no reading.
        const int raw = i < 20 ? 512 : i < 40 ? 1023 : 0;
        if (i >= 40 && i < 50) {
            if (lapse == Lapse::unplugged) {
                EXPECT_TRUE(store.append({at(i * 100), ReadingState::noBoard, 0}));
            }
            continue;
        }
        EXPECT_TRUE(store.append({at(i * 100), ReadingState::ok, raw}));
    }
    return store;
}

// Tests that loop over this array hold a recorded lapse and an unrecorded one to the same expected
// numbers.
const Lapse LAPSES[] = {Lapse::unplugged, Lapse::stopped};
const char* name(Lapse lapse) {
    return lapse == Lapse::unplugged ? "unplugged" : "stopped";
}

TEST(HistoryStoreTest, StatisticsOfTheKnownSequence) {
    // Times are milliseconds passed through at(), and each span includes from but excludes to. The
    // times minAt and maxAt name the first tick with that extreme, since the known sequence
    // repeats each value.
    struct Case {
        long long from, to;
        long long readings, missing;
        int min, max;
        long long minAt, maxAt;
        double mean;
    };
    // In the first case 70 tick places split into 60 readings and 10 missing; 1023 is first
    // reached at 2000 and 0 at 5000. The second case adds time before the first tick and after the
    // last, which must not count as missing. In the last one, 4200 to 4700 gives six missed ticks
    // and no reading.
    const Case cases[] = {
        {0, 7000, 60, 10, 0, 1023, 5000, 2000, (20 * 512 + 20 * 1023) / 60.0},
        {-5000, 60000, 60, 10, 0, 1023, 5000, 2000, (20 * 512 + 20 * 1023) / 60.0},
        {1500, 2500, 10, 0, 512, 1023, 1500, 2000, (5 * 512 + 5 * 1023) / 10.0},
        // Half of the lapse on each side: only the ticks missed inside the span count.
        {4500, 5500, 5, 5, 0, 0, 5000, 5000, 0},
        {3500, 4500, 5, 5, 1023, 1023, 3500, 3500, 1023},
        {4200, 4800, 0, 6, 0, 0, 0, 0, 0},
    };
    for (Lapse lapse : LAPSES) {
        const HistoryStore store = knownSequence(lapse);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(lapse)) + " [" + std::to_string(c.from) + ", " + std::to_string(c.to) + ")");
            const HistoryStatistics stats = store.statistics(at(c.from), at(c.to));
            EXPECT_EQ(stats.readings, c.readings);
            EXPECT_EQ(stats.missing, c.missing);
            EXPECT_FALSE(stats.reduced);
            // Without readings there are no extremes or mean to compare, so the zeros in that
            // case's row are only fillers.
            if (c.readings == 0) continue;
            EXPECT_EQ(stats.min, c.min);
            EXPECT_EQ(stats.max, c.max);
            EXPECT_EQ(stats.minTime, at(c.minAt));
            EXPECT_EQ(stats.maxTime, at(c.maxAt));
            EXPECT_DOUBLE_EQ(stats.mean, c.mean);
        }
    }
}

TEST(HistoryStoreTest, ColumnsOfTheKnownSequenceShowTheLapseAsAGapAndNeverAsZero) {
    for (Lapse lapse : LAPSES) {
        SCOPED_TRACE(name(lapse));
        const HistoryStore store = knownSequence(lapse);
        // One column a second, one before the first tick and one after the last.
        std::vector<HistoryColumn> seconds(9);
        // Nine columns over 9000 ms make column k cover the second that starts at (k - 1) * 1000
        // ms. The lapse from 4000 to 5000 therefore lands in column 5, and columns 0 and 8 lie
        // outside the run, where neither flag may be set.
        store.columns(at(-1000), at(8000), seconds);
        const HistoryColumn expected[] = {
            {false, false, 0, 0},      {true, false, 512, 512},   {true, false, 512, 512},
            {true, false, 1023, 1023}, {true, false, 1023, 1023}, {false, true, 0, 0},
            {true, false, 0, 0},       {true, false, 0, 0},       {false, false, 0, 0},
        };
        for (size_t k = 0; k < seconds.size(); ++k) {
            EXPECT_EQ(seconds[k].hasData, expected[k].hasData) << "column " << k;
            EXPECT_EQ(seconds[k].missing, expected[k].missing) << "column " << k;
            // A column without data promises no min or max here, so only its flags are compared.
            if (!expected[k].hasData) continue;
            EXPECT_EQ(seconds[k].min, expected[k].min) << "column " << k;
            EXPECT_EQ(seconds[k].max, expected[k].max) << "column " << k;
        }

        // Columns of 25 ms: the lapse covers exactly [4.0 s, 5.0 s); the
        // empty columns between two ticks are neither data nor missing.
        std::vector<HistoryColumn> fine(280);
        // 7000 ms over 280 columns is 25 ms each, so a tick falls into every fourth column. The
        // lapse runs from column 4000 / 25 = 160 up to, but not including, 5000 / 25 = 200, and
        // all 40 columns are missing, including those in which no tick was due.
        store.columns(at(0), at(7000), fine);
        for (size_t k = 0; k < fine.size(); ++k) {
            const bool inLapse = k >= 160 && k < 200;
            EXPECT_EQ(fine[k].missing, inLapse) << "column " << k;
            EXPECT_EQ(fine[k].hasData, !inLapse && k % 4 == 0) << "column " << k;
        }
    }
}

// A copy (what an export works on) holds the same and stays as it was
// while the original goes on taking ticks.
TEST(HistoryStoreTest, ACopyIsTheSameAndStaysSoWhileTheOriginalGrows) {
    HistoryStore original = knownSequence(Lapse::unplugged);
    const HistoryStore copy(original);
    const auto statisticsOf = [](const HistoryStore& store) {
        const HistoryStatistics stats = store.statistics(at(0), at(60000));
        return std::make_tuple(stats.readings, stats.missing, stats.min, stats.max, stats.mean);
    };
    EXPECT_EQ(statisticsOf(copy), statisticsOf(original));
    // The added ticks run from 7000 to 506900 ms, inside the 600000 ms span queried below, so the
    // original must report 60 + 5000 readings while the copy still ends at 6900.
    for (int i = 70; i < 70 + 5000; ++i) ASSERT_TRUE(original.append({at(i * 100), ReadingState::ok, 1000}));
    EXPECT_EQ(copy.lastTime(), at(6900));
    EXPECT_EQ(copy.statistics(at(0), at(600000)).readings, 60);
    EXPECT_EQ(original.statistics(at(0), at(600000)).readings, 5060);
}

TEST(HistoryStoreTest, TheNearestReadingIsTheClosestTickWithItsState) {
    const HistoryStore store = knownSequence(Lapse::unplugged);
    struct Case {
        long long time, expectedTime;
        ReadingState state;
        int raw;
    };
    // Times before the first tick or after the last one are answered with that end tick. A noBoard
    // tick is a valid answer too: 4520 gives the tick at 4500 with its state, not the closest tick
    // that has a reading.
    const Case cases[] = {
        {-10000, 0, ReadingState::ok, 512},   {1040, 1000, ReadingState::ok, 512},
        {1960, 2000, ReadingState::ok, 1023}, {4520, 4500, ReadingState::noBoard, 0},
        {999999, 6900, ReadingState::ok, 0},
    };
    for (const Case& c : cases) {
        const auto point = store.nearest(at(c.time));
        ASSERT_TRUE(point) << c.time;
        EXPECT_EQ(point->time, at(c.expectedTime)) << c.time;
        EXPECT_EQ(point->state, c.state) << c.time;
        EXPECT_EQ(point->raw, c.raw) << c.time;
        // A span of zero marks a single tick; the reduction tests further down expect 1000 ms or
        // 60000 ms for merged ones.
        EXPECT_EQ(point->span.count(), 0) << c.time;
    }
    EXPECT_EQ(store.firstTime(), at(0));
    EXPECT_EQ(store.lastTime(), at(6900));
}

TEST(HistoryStoreTest, AnEmptyStoreAnswersWithNothing) {
    const HistoryStore store;
    EXPECT_FALSE(store.nearest(at(0)));
    EXPECT_FALSE(store.firstTime());
    EXPECT_EQ(store.statistics(at(0), at(1000)).readings, 0);
    // The columns start out filled with flags and values so that the check fails if the store
    // leaves the caller's old contents in place when it has nothing to draw.
    std::vector<HistoryColumn> columns(4, HistoryColumn{true, true, 1, 2});
    store.columns(at(0), at(1000), columns);
    for (const HistoryColumn& column : columns) EXPECT_FALSE(column.hasData || column.missing);
}

TEST(HistoryStoreTest, TicksOutOfOrderOrOutOfRangeAreRefusedAndChangeNothing) {
    HistoryStore store;
    ASSERT_TRUE(store.append({at(1000), ReadingState::ok, 100}));
    EXPECT_FALSE(store.append({at(999), ReadingState::ok, 200}));
    EXPECT_FALSE(store.append({at(1100), ReadingState::ok, 65536}));
    EXPECT_FALSE(store.append({at(1100), ReadingState::ok, -1}));
    EXPECT_TRUE(store.append({at(1000), ReadingState::ok, 65535}));  // the same millisecond is still in order
    // Two readings, and a last time still at 1000, show that the refused ticks at 1100 left no
    // trace in the counts or in the store's end.
    const HistoryStatistics stats = store.statistics(at(0), at(2000));
    EXPECT_EQ(stats.readings, 2);
    EXPECT_EQ(stats.min, 100);
    EXPECT_EQ(stats.max, 65535);
    EXPECT_EQ(store.lastTime(), at(1000));
}

// The time between any two ticks must fit the clock's own duration (292 years).
TEST(HistoryStoreTest, TicksCenturiesApartAreRefused) {
    // Starting in 1980 keeps the sums below representable: 278 years later is about 2258, still
    // within what a 64-bit count of nanoseconds since 1970 can hold.
    const auto from1980 = std::chrono::system_clock::from_time_t(315532800);
    const std::chrono::milliseconds longest(1LL << 43);  // 278 years
    HistoryStore store;
    ASSERT_TRUE(store.append({from1980, ReadingState::ok, 1}));
    EXPECT_FALSE(store.append({from1980 + longest + std::chrono::milliseconds(1), ReadingState::ok, 2}));
    EXPECT_TRUE(store.append({from1980 + longest, ReadingState::ok, 3}));
    // The end of a span is exclusive, so it needs one more millisecond to take in the tick at the
    // limit itself.
    EXPECT_EQ(store.statistics(from1980, from1980 + longest + std::chrono::milliseconds(1)).readings, 2);
}

// A long run with noise, unplugged stretches and stops, its columns and
// statistics recounted tick by tick.
TEST(HistoryStoreTest, ColumnsAndStatisticsAgreeWithARecountOverManyBlocks) {
    // The fixed seed makes the run repeatable. The draws in the braces below are evaluated left to
    // right, as the language guarantees for a braced list, so the sequence does not depend on the
    // compiler.
    std::mt19937 random(25);
    HistoryStore store;
    std::vector<Reading> ticks;
    long long time = 0;
    for (int i = 0; i < 60000; ++i) {
        time += random() % 500 == 0 ? 100 + random() % 5000 : 100;  // now and then a stop
        Reading reading{at(time), random() % 300 == 0 ? ReadingState::readError : ReadingState::ok,
                        static_cast<int>(random() % 1024)};
        if (i > 30000 && i < 30100) reading.state = ReadingState::noBoard;
        // The value is drawn for every tick and cleared afterwards, so a tick without a reading
        // carries 0 in both the store and the recount.
        if (reading.state != ReadingState::ok) reading.raw = 0;
        ASSERT_TRUE(store.append(reading));
        ticks.push_back(reading);
    }
    // The second argument is the tick spacing in milliseconds. It has to match the store's own,
    // because missing ticks are counted from it; the store with one tick a second is recounted
    // with 1000.
    const Recount recount(ticks, 100);
    struct Span {
        long long from, to;
        size_t columns;
    };
    // The spans cover many columns, very few, edges that fall between ticks, columns of about 5 ms
    // that are much narrower than the tick spacing, and a span reaching 50 s past both ends of the
    // run.
    const Span spans[] = {{0, time + 1, 1920},
                          {0, time + 1, 7},
                          {123457, 2345679, 1000},
                          {3000000, 3010000, 1920},
                          {-50000, time + 50000, 333}};
    for (const Span& span : spans) {
        SCOPED_TRACE("[" + std::to_string(span.from) + ", " + std::to_string(span.to) + ") in " +
                     std::to_string(span.columns));
        std::vector<HistoryColumn> columns(span.columns);
        store.columns(at(span.from), at(span.to), columns);
        // Stops the comparison after five wrong columns, so that one systematic error does not
        // print a message for each of up to 1920.
        int differences = 0;
        for (size_t k = 0; k < columns.size() && differences < 5; ++k) {
            // Multiplying before dividing makes each column end exactly where the next begins,
            // even when the width is not whole. With 10000 ms in 1920 columns, column 1 is 10000 /
            // 1920 = 5 up to 20000 / 1920 = 10, added to the span's start. Different rounding here
            // would move ticks near an edge into the neighbouring column and report false
            // differences.
            const long long c0 =
                span.from + (span.to - span.from) * static_cast<long long>(k) / static_cast<long long>(span.columns);
            const long long c1 = span.from + (span.to - span.from) * static_cast<long long>(k + 1) /
                                                 static_cast<long long>(span.columns);
            const HistoryColumn expected = recount.column(c0, c1);
            const bool same = columns[k].hasData == expected.hasData && columns[k].missing == expected.missing &&
                              (!expected.hasData || (columns[k].min == expected.min && columns[k].max == expected.max));
            if (!same) ++differences;
            EXPECT_TRUE(same) << "column " << k << " [" << c0 << ", " << c1 << "): data " << columns[k].hasData
                              << " missing " << columns[k].missing << " " << columns[k].min << ".." << columns[k].max
                              << ", expected data " << expected.hasData << " missing " << expected.missing << " "
                              << expected.min << ".." << expected.max;
        }
        const HistoryStatistics stats = store.statistics(at(span.from), at(span.to));
        const HistoryStatistics expected = recount.statistics(span.from, span.to);
        EXPECT_EQ(stats.readings, expected.readings);
        EXPECT_EQ(stats.missing, expected.missing);
        EXPECT_EQ(stats.min, expected.min);
        EXPECT_EQ(stats.max, expected.max);
        EXPECT_EQ(stats.minTime, expected.minTime);
        EXPECT_EQ(stats.maxTime, expected.maxTime);
        // The mean gets a tolerance because floating-point results can differ in the last digits
        // when the summing is done in another order.
        EXPECT_NEAR(stats.mean, expected.mean, 1e-9);
    }
}

// 25 hours at 10 ticks a second: the newest 24 hours stay tick by tick, the
// hour before is kept per second, and its extremes, their times, the mean
// and the counts survive.
TEST(HistoryStoreTest, TicksOlderThanADayAreKeptPerSecondWithTheirExtremesAndMean) {
    HistoryStore store;
    std::vector<Reading> firstHour;
    const long long ticks = 25LL * 3600 * 10;
    for (long long i = 0; i < ticks; ++i) {
        // The pattern stays within 10 to 1009, so the 1023 and the 3 set below are the only ticks
        // with those extremes and their times are unambiguous.
        Reading reading{at(i * 100), ReadingState::ok, static_cast<int>((i * 7) % 1000) + 10};
        if (i == 12345) reading.raw = 1023;
        if (i == 23456) reading.raw = 3;
        // Ten ticks without a board fill exactly the second from 2000000 ms, so one whole reduced
        // second has no reading at all.
        if (i >= 20000 && i < 20010) reading = {reading.time, ReadingState::noBoard, 0};
        ASSERT_TRUE(store.append(reading));
        if (i < 36000) firstHour.push_back(reading);
    }
    const long long last = (ticks - 1) * 100;
    // A day holds 24 * 3600 * 10 = 864000 ticks. The allowance of 4096 lets the store reduce in
    // batches instead of at each append, while the lower bound catches a reduction that takes
    // ticks too early.
    EXPECT_LE(store.tickCount(), 864000u + 4096u);
    EXPECT_GE(store.tickCount(), 864000u);
    EXPECT_GT(store.secondCount(), 0u);
    // The tick exactly a day before the newest is still a tick of its own.
    const auto dayOld = store.nearest(at(last - 24LL * 3600 * 1000));
    // This is tick 35999 at 3599900 ms, still within the first hour, so the statistics of that
    // hour below have to combine reduced seconds with single ticks.
    ASSERT_TRUE(dayOld);
    EXPECT_EQ(dayOld->span.count(), 0);
    EXPECT_EQ(dayOld->time, at(last - 24LL * 3600 * 1000));
    const auto hourOld = store.nearest(at(1234));
    ASSERT_TRUE(hourOld);
    EXPECT_EQ(hourOld->span.count(), 1000);
    // A reduced point carries the start of its second: 1234 is answered with 1000, not with the
    // closer tick at 1200.
    EXPECT_EQ(hourOld->time, at(1000));

    const HistoryStatistics stats = store.statistics(at(0), at(3600 * 1000));
    const HistoryStatistics expected = Recount(firstHour, 100).statistics(0, 3600 * 1000);
    EXPECT_TRUE(stats.reduced);
    EXPECT_EQ(stats.readings, expected.readings);
    EXPECT_EQ(stats.missing, 10);
    EXPECT_EQ(stats.max, 1023);
    // The extremes keep the time of their own tick, i * 100, and not the start of the second they
    // were merged into.
    EXPECT_EQ(stats.maxTime, at(1234500));
    EXPECT_EQ(stats.min, 3);
    EXPECT_EQ(stats.minTime, at(2345600));
    EXPECT_NEAR(stats.mean, expected.mean, 1e-9);

    std::vector<HistoryColumn> columns(60);  // a minute each
    store.columns(at(0), at(3600 * 1000), columns);
    const Recount recount(firstHour, 100);
    // Minute k starts at k * 60000 ms, which puts the 1023 at 1234500 in column 20 and the 3 at
    // 2345600 in column 39.
    for (size_t k = 0; k < columns.size(); ++k) {
        const HistoryColumn expected = recount.column(k * 60000LL, (k + 1) * 60000LL);
        ASSERT_TRUE(columns[k].hasData) << k;
        EXPECT_EQ(columns[k].missing, k == 33) << k;  // the unplugged second at 2000 s
        EXPECT_EQ(columns[k].max, expected.max) << k;
        EXPECT_EQ(columns[k].min, expected.min) << k;
    }
    EXPECT_EQ(columns[20].max, 1023);
    EXPECT_EQ(columns[39].min, 3);
}

// A week and more at a tick a second: beyond a week only minutes remain, each
// with its extremes and mean.
TEST(HistoryStoreTest, SecondsOlderThanAWeekAreKeptPerMinute) {
    HistoryStore store(std::chrono::seconds(1));
    std::vector<Reading> firstDay;
    const long long ticks = 8LL * 24 * 3600;
    for (long long i = 0; i < ticks; ++i) {
        // The offset of 250 ms keeps ticks off the full second, so a merged start time cannot be
        // mistaken for a tick's own. The values stay below 997, which leaves 1020 as the single
        // maximum.
        Reading reading{at(i * 1000 + 250), ReadingState::ok, static_cast<int>((i * 13) % 997)};
        if (i == 5000) reading.raw = 1020;
        ASSERT_TRUE(store.append(reading));
        if (i < 24 * 3600) firstDay.push_back(reading);
    }
    EXPECT_GT(store.minuteCount(), 0u);
    const auto old = store.nearest(at(90 * 1000));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->span.count(), 60000);
    // The minute around 90 s starts at 60000 although its first tick is at 60250.
    EXPECT_EQ(old->time, at(60 * 1000));
    const HistoryStatistics minute = Recount(firstDay, 1000).statistics(60 * 1000, 120 * 1000);
    EXPECT_EQ(old->min, minute.min);
    EXPECT_EQ(old->max, minute.max);
    EXPECT_NEAR(old->mean, minute.mean, 1e-9);
    const HistoryStatistics stats = store.statistics(at(0), at(24LL * 3600 * 1000));
    const HistoryStatistics expected = Recount(firstDay, 1000).statistics(0, 24LL * 3600 * 1000);
    EXPECT_EQ(stats.readings, expected.readings);
    EXPECT_EQ(stats.max, 1020);
    // Tick 5000 still reports its exact time, offset included, after its second has been merged
    // into a minute.
    EXPECT_EQ(stats.maxTime, at(5000 * 1000 + 250));
    EXPECT_EQ(stats.min, expected.min);
    EXPECT_EQ(stats.minTime, expected.minTime);
    EXPECT_NEAR(stats.mean, expected.mean, 1e-9);
}

}  // namespace
