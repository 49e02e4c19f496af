// The history window's texts of time: lengths in days, hours and minutes,
// and the date wherever a span is not all within today.
#include "history_texts.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;

TEST(HistoryTextsTest, LengthsUpToDays) {
    struct Case {
        milliseconds length;
        const char* text;
    };
    const Case cases[] = {
        {milliseconds(7500), "7.5 s"}, {seconds(10), "10 s"}, {seconds(150), "2 min 30 s"},
        {minutes(185), "3 h 5 min"},   {hours(24), "1 T"},    {hours(52) + minutes(59), "2 T 4 h"},
        {hours(720), "30 T"},
    };
    for (const Case& c : cases) EXPECT_EQ(durationText(c.length).utf8_string(), c.text) << c.length.count();
}

system_clock::time_point todayAt(int hour, int minute = 0) {
    const wxDateTime at = wxDateTime::Today() + wxTimeSpan(hour, minute);
    return system_clock::time_point(milliseconds(at.GetValue().GetValue()));
}

std::string dateOf(system_clock::time_point time) {
    return wxDateTime(wxLongLong(duration_cast<milliseconds>(time.time_since_epoch()).count()))
        .Format("%d.%m.%Y ")
        .utf8_string();
}

TEST(HistoryTextsTest, TheDateIsShownWhereTheSpanIsNotAllToday) {
    const std::string dash = " \xE2\x80\x93 ";
    const auto midnight = todayAt(0);
    const auto yesterday = midnight - hours(24);
    struct Case {
        const char* name;
        TimeStretch span;
        std::string text;
    };
    const Case cases[] = {
        {"today", {todayAt(10), todayAt(10, 30)}, "Zeitraum: 10:00:00" + dash + "10:30:00 (30 min)"},
        // Ending at midnight: all of it yesterday, and both ends dated.
        {"up to midnight",
         {midnight - minutes(90), midnight},
         "Zeitraum: " + dateOf(yesterday) + "22:30:00" + dash + dateOf(midnight) + "00:00:00 (1 h 30 min)"},
        {"across midnight",
         {midnight - hours(1), midnight + hours(1)},
         "Zeitraum: " + dateOf(yesterday) + "23:00:00" + dash + dateOf(midnight) + "01:00:00 (2 h)"},
        {"days ago",
         {yesterday - hours(48), yesterday},
         "Zeitraum: " + dateOf(yesterday - hours(48)) + "00:00:00" + dash + dateOf(yesterday) + "00:00:00 (2 T)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spanText(c.span).utf8_string(), c.text);
        ShownStatistics shown{1, 0, 0, 0, c.span.from, c.span.from, 0, false};
        const std::string date = needsDate(c.span) ? dateOf(c.span.from) : "";
        EXPECT_EQ(statisticsTexts(shown, c.span, HistoryUnit::volts()).minimum.utf8_string(),
                  "Minimum: 0.000 V um " + date + historyTimeText(c.span.from, false, true).utf8_string());
        HistoryPoint point;
        point.time = c.span.from;
        point.state = ReadingState::noBoard;
        EXPECT_EQ(pointText(point, HistoryUnit::volts(), needsDate(c.span)).utf8_string(),
                  "Messpunkt: " + date + historyTimeText(c.span.from, false, true).utf8_string() + ", kein Board");
    }
}

}  // namespace

// Windows takes its time zone from the system, not from TZ: there the
// recordings' own tests under wine cover the change of the clock.
#ifndef _WIN32
namespace {

// Berlin for the time of the test, as the recordings' fixtures are.
class InBerlin : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// On 2026-10-25 the clocks go back from 03:00 to 02:00: a time in that hour
// comes twice and carries its offset; the hours around it do not.
TEST_F(InBerlin, ATimeTheClockRepeatsCarriesItsOffset) {
    const auto change = std::chrono::system_clock::from_time_t(1792890000);  // 01:00 UTC
    struct Case {
        std::chrono::minutes fromChange;
        const char* text;
    };
    const Case cases[] = {
        {std::chrono::minutes(-61), "25.10.2026 01:59:00"},
        {std::chrono::minutes(-30), "25.10.2026 02:30:00 +02:00"},
        {std::chrono::minutes(30), "25.10.2026 02:30:00 +01:00"},
        {std::chrono::minutes(60), "25.10.2026 03:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyTimeText(change + c.fromChange, true, false).utf8_string(), c.text) << c.fromChange.count();
    EXPECT_EQ(wallClockText(change + std::chrono::minutes(30), false, false), "02:30:00") << "what the clock shows";
}

}  // namespace
#endif
