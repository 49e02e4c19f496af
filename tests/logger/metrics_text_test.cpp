// The page at /metrics, from the state the sampling loop leaves: which
// samples stand after which ticks, and the label escaping of build_info.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metrics_state.h"
#include "text_lines.h"

namespace {

using namespace std::chrono;

// 2026-12-16T09:30:01.123Z
const system_clock::time_point MOMENT{milliseconds(1797413401123LL)};

Reading reading(ReadingState state, int raw = 0, system_clock::time_point time = MOMENT) {
    Reading r;
    r.time = time;
    r.state = state;
    r.raw = raw;
    return r;
}

// The sample lines of a page (without HELP and TYPE).
std::vector<std::string> samplesOf(const std::string& page) {
    std::vector<std::string> samples;
    for (const std::string& line : linesOf(page))
        if (line.rfind("#", 0) != 0) samples.push_back(line);
    return samples;
}

TEST(MetricsText, SamplesFollowTheTicksSoFar) {
    const std::vector<std::string> counts0 = {"pegelblick_readings_total{state=\"ok\"} 0",
                                              "pegelblick_readings_total{state=\"read-error\"} 0",
                                              "pegelblick_readings_total{state=\"no-board\"} 0"};
    struct Case {
        const char* name;
        std::vector<Reading> ticks;
        std::vector<std::string> samples;
    };
    const Case cases[] = {
        {"before any tick: no board known, no value",
         {},
         {"pegelblick_up 0", "pegelblick_readings_total{state=\"ok\"} 0",
          "pegelblick_readings_total{state=\"read-error\"} 0", "pegelblick_readings_total{state=\"no-board\"} 0",
          "pegelblick_recording_rows_waiting 0", "pegelblick_build_info{version=\"1.0.0\"} 1"}},
        {"a good reading",
         {reading(ReadingState::ok, 512)},
         {"pegelblick_up 1", "pegelblick_input_volts 1.802", "pegelblick_input_raw 512",
          "pegelblick_last_reading_timestamp_seconds 1797413401.123", "pegelblick_readings_total{state=\"ok\"} 1",
          "pegelblick_readings_total{state=\"read-error\"} 0", "pegelblick_readings_total{state=\"no-board\"} 0",
          "pegelblick_recording_rows_waiting 0", "pegelblick_build_info{version=\"1.0.0\"} 1"}},
        {"only failed reads: the board is there, no value yet",
         {reading(ReadingState::readError), reading(ReadingState::readError)},
         {"pegelblick_up 1", "pegelblick_readings_total{state=\"ok\"} 0",
          "pegelblick_readings_total{state=\"read-error\"} 2", "pegelblick_readings_total{state=\"no-board\"} 0",
          "pegelblick_recording_rows_waiting 0", "pegelblick_build_info{version=\"1.0.0\"} 1"}},
        {"the board pulled after good readings: the last good value stays",
         {reading(ReadingState::ok, 1023, MOMENT - seconds(1)), reading(ReadingState::ok, 0),
          reading(ReadingState::readError, 0, MOMENT + seconds(1)),
          reading(ReadingState::noBoard, 0, MOMENT + seconds(2))},
         {"pegelblick_up 0", "pegelblick_input_volts 0.000", "pegelblick_input_raw 0",
          "pegelblick_last_reading_timestamp_seconds 1797413401.123", "pegelblick_readings_total{state=\"ok\"} 2",
          "pegelblick_readings_total{state=\"read-error\"} 1", "pegelblick_readings_total{state=\"no-board\"} 1",
          "pegelblick_recording_rows_waiting 0", "pegelblick_build_info{version=\"1.0.0\"} 1"}},
        {"full scale on the second of a minute",
         {reading(ReadingState::ok, 1023, system_clock::time_point{seconds(1797413460)})},
         {"pegelblick_up 1", "pegelblick_input_volts 3.600", "pegelblick_input_raw 1023",
          "pegelblick_last_reading_timestamp_seconds 1797413460", "pegelblick_readings_total{state=\"ok\"} 1",
          "pegelblick_readings_total{state=\"read-error\"} 0", "pegelblick_readings_total{state=\"no-board\"} 0",
          "pegelblick_recording_rows_waiting 0", "pegelblick_build_info{version=\"1.0.0\"} 1"}},
    };
    for (const Case& c : cases) {
        MetricsState state;
        for (const Reading& r : c.ticks) state.record(r);
        EXPECT_EQ(samplesOf(metricsText(state.snapshot(), "1.0.0")), c.samples) << c.name;
    }
}

TEST(MetricsText, EveryMetricHasItsHelpAndTypeBeforeItsSamplesEvenWithoutOne) {
    MetricsState state;
    state.setPublishState(false, 0);
    const std::string page = metricsText(state.snapshot(), "1.0.0");
    const std::vector<std::string> families = {"pegelblick_up gauge",
                                               "pegelblick_input_volts gauge",
                                               "pegelblick_input_raw gauge",
                                               "pegelblick_last_reading_timestamp_seconds gauge",
                                               "pegelblick_readings_total counter",
                                               "pegelblick_recording_rows_waiting gauge",
                                               "pegelblick_publish_connected gauge",
                                               "pegelblick_publish_messages_dropped_total counter",
                                               "pegelblick_build_info gauge"};
    std::vector<std::string> types;
    std::string helpOf;
    for (const std::string& line : linesOf(page)) {
        if (line.rfind("# HELP ", 0) == 0) {
            helpOf = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_GT(line.size(), 7 + helpOf.size() + 1) << "an empty help text: " << line;
        } else if (line.rfind("# TYPE ", 0) == 0) {
            types.push_back(line.substr(7));
            EXPECT_EQ(helpOf, line.substr(7, line.find(' ', 7) - 7)) << "HELP and TYPE apart: " << line;
        } else {
            EXPECT_EQ(line.rfind(helpOf, 0), 0u) << "a sample outside its family: " << line;
        }
    }
    EXPECT_EQ(types, families);
    EXPECT_EQ(page.back(), '\n');
}

TEST(MetricsText, PublishingAndTheRecordingsBacklogShowTheirState) {
    struct Case {
        const char* name;
        bool publishing, connected;
        unsigned long long dropped;
        size_t rowsWaiting;
        std::vector<std::string> samples;  // those of publishing and the backlog
    };
    const Case cases[] = {
        {"not publishing: no publishing metrics", false, false, 0, 0, {"pegelblick_recording_rows_waiting 0"}},
        {"connected",
         true,
         true,
         0,
         0,
         {"pegelblick_recording_rows_waiting 0", "pegelblick_publish_connected 1",
          "pegelblick_publish_messages_dropped_total 0"}},
        {"the broker gone, the buffer overflowing, the file failing",
         true,
         false,
         12345678901ULL,
         600,
         {"pegelblick_recording_rows_waiting 600", "pegelblick_publish_connected 0",
          "pegelblick_publish_messages_dropped_total 12345678901"}},
    };
    for (const Case& c : cases) {
        MetricsState state;
        state.record(reading(ReadingState::ok, 512));
        if (c.publishing) state.setPublishState(c.connected, c.dropped);
        state.setRowsWaiting(c.rowsWaiting);
        std::vector<std::string> samples;
        for (const std::string& line : samplesOf(metricsText(state.snapshot(), "1.0.0")))
            if (line.rfind("pegelblick_publish_", 0) == 0 || line.rfind("pegelblick_recording_", 0) == 0)
                samples.push_back(line);
        EXPECT_EQ(samples, c.samples) << c.name;
    }
}

TEST(MetricsText, TheVersionLabelIsEscaped) {
    struct Case {
        const char* name;
        std::string version, sample;
    };
    const Case cases[] = {
        {"plain", "1.0.0", "pegelblick_build_info{version=\"1.0.0\"} 1"},
        {"a double quote", "1.0\"rc", "pegelblick_build_info{version=\"1.0\\\"rc\"} 1"},
        {"a backslash", "1.0\\x", "pegelblick_build_info{version=\"1.0\\\\x\"} 1"},
        {"a line feed", "1.0\nfake 1", "pegelblick_build_info{version=\"1.0\\nfake 1\"} 1"},
        {"UTF-8 as it is", "1.0-\xc3\xa4", "pegelblick_build_info{version=\"1.0-\xc3\xa4\"} 1"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> samples = samplesOf(metricsText(MetricsSnapshot{}, c.version));
        ASSERT_FALSE(samples.empty()) << c.name;
        EXPECT_EQ(samples.back(), c.sample) << c.name;
    }
}

}  // namespace
