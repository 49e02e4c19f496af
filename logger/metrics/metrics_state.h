// What the logger shows a Prometheus server: a few numbers that the sampling
// loop updates after every tick and the HTTP thread copies, then formats in
// the text exposition format 0.0.4. Neither side waits on the other for more
// than the copy of these numbers.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "reading.h"

constexpr const char* METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

struct MetricsSnapshot {
    // Whether the last tick found the board; false before the first tick.
    bool boardPresent = false;
    // The last ok reading, once there was one.
    bool haveOkReading = false;
    int lastRaw = 0;
    std::chrono::system_clock::time_point lastOkTime{};
    // Ticks since the start, by their reading's state.
    unsigned long long ok = 0, readErrors = 0, noBoard = 0;
    // Rows held in memory because the recording cannot be written now.
    std::size_t rowsWaiting = 0;
    // Only while publishing: the connection, and the messages the full
    // buffer dropped since the start.
    bool publishing = false;
    bool publishConnected = false;
    unsigned long long messagesDropped = 0;
};

class MetricsState {
public:
    // After every tick, on the sampling loop's thread.
    void record(const Reading& reading);
    void setRowsWaiting(std::size_t rows);
    void setPublishState(bool connected, unsigned long long messagesDropped);

    // A copy for the HTTP thread.
    MetricsSnapshot snapshot() const;

private:
    mutable std::mutex mutex_;
    MetricsSnapshot current_;
};

// The page at /metrics: HELP and TYPE for every metric, samples without
// timestamps. Before the first ok reading the volts, raw value and its time
// have no sample: no value is known, and a made-up one would be stored.
std::string metricsText(const MetricsSnapshot& snapshot, const std::string& version);
