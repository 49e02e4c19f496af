// File names with date fields, filled in from a calendar date.
#include "dated_file_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(DatedFileNameTest, TheFieldsTakeTheDateAndEverythingElseStays) {
    struct Case {
        const char* name;
        std::string pattern, expected;
        // Whether a date field is in the pattern, not whether the text changes: "100%%.csv"
        // becomes "100%.csv" and still counts as undated.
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
    // tm counts years from 1900 and months from 0, so 2 is March. A month and a day of one digit
    // show that both are filled to two, as 03 and 07.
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
    // strftime knows %H, %y, %j and %s on common platforms, but here they are errors. A valid
    // field beside an unknown one, as in "%Y-%j.csv", does not make the pattern acceptable.
    for (const char* pattern : {"%H.csv", "%y-%m.csv", "messung-%", "%Y-%j.csv", "%s"})
        EXPECT_NE(dateFieldError(pattern), "") << pattern;
    EXPECT_NE(dateFieldError("%H.csv").find("%H"), std::string::npos) << "the error names the field";
}

TEST(DatedFileNameTest, TheFoldersToMakeAreThoseThatComeFromTheDateFields) {
    struct Case {
        const char* name;
        std::string pattern, filled;
        std::vector<std::string> folders;
    };
    // From the first part with a date field on, each folder is listed, outermost first, even one
    // with a fixed name such as "raw"; the file's own name never is. "100%%" differs from its
    // filled text "100%" but holds no field, so that folder is not listed.
    const Case cases[] = {
        {"year, month and day", "/data/%Y/%m/%d.csv", "/data/2026/03/07.csv", {"/data/2026", "/data/2026/03"}},
        {"a day's file in a fixed folder",
         "/var/lib/pegelblick/%Y-%m-%d.csv",
         "/var/lib/pegelblick/2026-03-07.csv",
         {}},
        {"a fixed folder below a dated one",
         "/data/%Y/raw/%d.csv",
         "/data/2026/raw/07.csv",
         {"/data/2026", "/data/2026/raw"}},
        {"a dated folder with a fixed part", "/data/log-%Y/x.csv", "/data/log-2026/x.csv", {"/data/log-2026"}},
        {"relative", "%Y/%m.csv", "2026/03.csv", {"2026"}},
        {"a percent sign in the fixed folder", "/data/100%%/%Y/x.csv", "/data/100%/2026/x.csv", {"/data/100%/2026"}},
        {"no field", "/data/x/y.csv", "/data/x/y.csv", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(dateFolders(c.pattern, c.filled), c.folders) << c.name;
}

// The time zone of this process, for the C runtime's local time.
void setTimeZone(const char* zone) {
#ifdef _WIN32
    // In the Windows runtime an empty value removes the variable, so null has the same effect here
    // as unsetenv below.
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    // Makes the C runtime take up the changed variable.
    tzset();
#endif
}

TEST(DatedFileNameTest, TheLocalDateChangesAtLocalMidnight) {
    // 2026-12-16 23:30 UTC is already the 17th an hour east of Greenwich.
    const auto moment = std::chrono::system_clock::from_time_t(1797463800);
    const char* saved = std::getenv("TZ");
    // A copy, because the pointer from getenv may no longer hold the old text once the variable is
    // changed; afterwards it only tells whether there was a value.
    const std::string before = saved ? saved : "";
    // The sign in TZ is what is added to local time to reach UTC, so CET-1 lies an hour ahead:
    // 23:30 becomes 00:30 on the next day.
    setTimeZone("CET-1");
    EXPECT_EQ(datedFileName("%Y-%m-%d", localCalendarTime(moment)), "2026-12-17");
    setTimeZone("UTC0");
    EXPECT_EQ(datedFileName("%Y-%m-%d", localCalendarTime(moment)), "2026-12-16");
    // The checks above are EXPECT, not ASSERT, so a failed one still gets here and later tests in
    // this process find their zone again.
    setTimeZone(saved ? before.c_str() : nullptr);
}

}  // namespace
