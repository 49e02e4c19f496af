// The logger's report of failed reads: the first of a run in full, then a
// summary a minute, and the rest when the run ends.
#include "failed_read_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::chrono_literals;

class FailedReadReportTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (out) std::fclose(out);
    }
    // Gives everything reported so far, from the start of the file. Reading on to EOF leaves the
    // position at the end, so the report's next lines are appended, and C lets a write follow a
    // read directly only once EOF was met.
    std::string written() {
        std::fflush(out);
        std::string text;
        std::rewind(out);
        for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        return text;
    }
    // Must stay declared before `report`, which is initialised from it.
    std::FILE* out = std::tmpfile();
    FailedReadReport report{out};
    FailedReadReport::Clock::time_point start{};
};

TEST_F(FailedReadReportTest, ARunOfFailuresGivesItsFirstInFullThenOneLineAMinute) {
    ASSERT_NE(out, nullptr);
    // Ten a second for two and a half minutes.
    for (int tick = 0; tick < 1500; ++tick) report.failed(tick < 1000 ? -110 : -5, start + tick * 100ms);
    // Tick 0 is told in full; ticks 1 to 600 make the summary at 60 s, and 601 to 1200 the one at
    // 120 s, where the status has been -5 since tick 1000.
    EXPECT_EQ(written(),
              "> tbStatus: -110\n> Connection error!\n"
              "pegelblick: 600 reads failed in the last 60 s, last status -110\n"
              "pegelblick: 600 reads failed in the last 60 s, last status -5\n");
    report.succeeded(start + 150s);
    // Ticks 1201 to 1499 are the 299 left since 120 s.
    EXPECT_EQ(written().substr(written().rfind("pegelblick:")),
              "pegelblick: 299 reads failed in the last 30 s, last status -5\n")
        << "the end of the run tells the rest";
    report.failed(-110, start + 151s);
    EXPECT_EQ(written().substr(written().size() - 37), "> tbStatus: -110\n> Connection error!\n")
        << "a new run starts in full";
}

TEST_F(FailedReadReportTest, ALoneFailureOrNoneSaysNothingMore) {
    ASSERT_NE(out, nullptr);
    report.succeeded(start);
    EXPECT_EQ(written(), "");
    report.failed(-32, start + 1s);
    // The only failure was already told in full, so no count is left to report.
    report.succeeded(start + 2s);
    report.succeeded(start + 3s);
    EXPECT_EQ(written(), "> tbStatus: -32\n> Connection error!\n");
}

}  // namespace
