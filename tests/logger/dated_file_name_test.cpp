// File names with date fields, filled in from a calendar date.
#include "dated_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DatedFileNameTest, TheFieldsTakeTheDateAndEverythingElseStays) {
    struct Case {
        const char* name;
        std::string pattern, expected;
        bool dated;
    };
    const Case cases[] = {
        {"the service's name", "/var/lib/pegelblick/%Y-%m-%d.csv", "/var/lib/pegelblick/2026-03-07.csv", true},
        {"folders per year and month", "log/%Y/%m/%d.csv", "log/2026/03/07.csv", true},
        {"a field twice", "%d-%d.csv", "07-07.csv", true},
        {"no field", "messung.csv", "messung.csv", false},
        {"a percent sign", "100%%.csv", "100%.csv", false},
        {"a percent sign before a field", "%%%Y.csv", "%2026.csv", true},
        {"non-ASCII around a field", "M\xC3\xA4rz-%d.csv", "M\xC3\xA4rz-07.csv", true},
    };
    std::tm date{};
    date.tm_year = 2026 - 1900;
    date.tm_mon = 2;
    date.tm_mday = 7;
    for (const Case& c : cases) {
        EXPECT_EQ(dateFieldError(c.pattern), "") << c.name;
        EXPECT_EQ(datedFileName(c.pattern, date), c.expected) << c.name;
        EXPECT_EQ(hasDateFields(c.pattern), c.dated) << c.name;
    }
}

TEST(DatedFileNameTest, AnUnknownFieldOrALonePercentSignIsAnError) {
    for (const char* pattern : {"%H.csv", "%y-%m.csv", "messung-%", "%Y-%j.csv", "%s"})
        EXPECT_NE(dateFieldError(pattern), "") << pattern;
    EXPECT_NE(dateFieldError("%H.csv").find("%H"), std::string::npos) << "the error names the field";
}

TEST(DatedFileNameTest, TheLocalDateChangesAtLocalMidnight) {
    // 2026-12-16 23:30 UTC is already the 17th an hour east of Greenwich.
    const auto moment = std::chrono::system_clock::from_time_t(1797463800);
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "CET-1", 1);
    tzset();
    const std::tm local = localCalendarTime(moment);
    EXPECT_EQ(datedFileName("%Y-%m-%d", local), "2026-12-17");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(datedFileName("%Y-%m-%d", localCalendarTime(moment)), "2026-12-16");
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
