// The series of readings that one publisher sends, told apart from another
// publisher's on the same topic by the raw value its board gives, and the
// check that a series came whole at its interval.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mqtt_subscriber.h"

// Milliseconds since the start of the month of "2026-12-16T09:30:01.123+01:00",
// enough to order and space the messages of one run.
inline long long millisecondsOf(const std::string& time) {
    int y = 0, mo = 0, d = 0, h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &y, &mo, &d, &h, &m, &s, &ms) != 7) return -1;
    return (((d * 24LL + h) * 60 + m) * 60 + s) * 1000 + ms;
}

// The times of the reading messages with this raw value, in the order they came.
inline std::vector<long long> seriesOf(const std::vector<MqttMessage>& messages, int raw) {
    std::vector<long long> times;
    for (const MqttMessage& m : messages) {
        const nlohmann::json reading = nlohmann::json::parse(m.payload, nullptr, false);
        if (reading.is_object() && reading.contains("raw") && reading["raw"] == raw)
            times.push_back(millisecondsOf(reading["time"]));
    }
    return times;
}

// At least ten messages, one every `intervalMs` (within a scheduler's slack):
// none missing, and none early but the last, the part-interval sent at the end.
inline void expectWholeSeries(const std::vector<long long>& times, long long intervalMs, const std::string& what) {
    ASSERT_GE(times.size(), 10u) << what;
    for (size_t i = 1; i < times.size(); ++i) {
        const long long step = times[i] - times[i - 1];
        EXPECT_LE(step, intervalMs * 7 / 5) << what << ": a message is missing at " << i;
        if (i + 1 < times.size()) {
            EXPECT_GE(step, intervalMs * 4 / 5) << what << ": a step of " << step << " ms at " << i;
        }
    }
}
