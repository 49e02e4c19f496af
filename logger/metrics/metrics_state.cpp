/*
 * Keeps the latest figures of the sampling loop under one mutex and formats a copy of them as the
 * metrics page. The record and set methods change current_ under the lock, and snapshot() copies
 * it under the same lock. metricsText works on such a copy without locking, so building the text
 * does not hold up the next tick, and the figures on a page belong to one moment.
 */
#include "metrics_state.h"

#include <charconv>

#include "value_text.h"

void MetricsState::record(const Reading& reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A read error still counts as a board that is present; the noBoard state alone clears this.
    current_.boardPresent = reading.state != ReadingState::noBoard;
    switch (reading.state) {
        case ReadingState::ok:
            ++current_.ok;
            // Stays true through later errors, so the page goes on showing the last good value,
            // and its timestamp tells how old that is.
            current_.haveOkReading = true;
            current_.lastRaw = reading.raw;
            current_.lastOkTime = reading.time;
            break;
        case ReadingState::readError:
            ++current_.readErrors;
            break;
        case ReadingState::noBoard:
            ++current_.noBoard;
            break;
    }
}

void MetricsState::setRowsWaiting(std::size_t rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_.rowsWaiting = rows;
}

void MetricsState::setPublishState(bool connected, unsigned long long messagesDropped) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set by the first call and not cleared here, so the MQTT metrics stay on the page from then
    // on.
    current_.publishing = true;
    current_.publishConnected = connected;
    // The caller passes a running total, which replaces the old one rather than being added to it.
    current_.messagesDropped = messagesDropped;
}

MetricsSnapshot MetricsState::snapshot() const {
    // The lock is held until the return value has been copied, so no half-updated set of numbers
    // gets out.
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

namespace {

// The shortest text that reads back as the same double, with a decimal point
// whatever the locale.
std::string numberText(double value) {
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
    // writes no terminating null, hence the string is built up to end.ptr. A round value may come
    // out with an exponent: 1700000000 gives 1.7e+09.
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

// Must come before the samples of the same metric. The help text goes in unescaped, so it must
// hold no backslash or line feed.
void family(std::string& text, const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n";
    text += std::string("# TYPE ") + name + " " + type + "\n";
}

void sample(std::string& text, const std::string& nameAndLabels, const std::string& value) {
    text += nameAndLabels + " " + value + "\n";
}

// A label value with backslash, double quote and line feed escaped.
std::string escapedLabelValue(const std::string& value) {
    // Built in a single pass, so the backslashes added here are not escaped again: a"b becomes
    // a\"b.
    std::string escaped;
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

std::string metricsText(const MetricsSnapshot& s, const std::string& version) {
    std::string text;
    text.reserve(2048);
    family(text, "pegelblick_up", "gauge", "Whether the last tick found the board (1) or not (0).");
    sample(text, "pegelblick_up", s.boardPresent ? "1" : "0");

    family(text, "pegelblick_input_volts", "gauge", "The input voltage of the last good reading.");
    // To the millivolt, as the window, the recording and the MQTT messages give it.
    if (s.haveOkReading) sample(text, "pegelblick_input_volts", voltsNumber(levelOfRaw(s.lastRaw)));
    family(text, "pegelblick_input_raw", "gauge", "The converter's raw value (0 to 1023) of the last good reading.");
    if (s.haveOkReading) sample(text, "pegelblick_input_raw", std::to_string(s.lastRaw));
    family(text, "pegelblick_last_reading_timestamp_seconds", "gauge",
           "Unix time of the last good reading, in seconds.");
    if (s.haveOkReading) {
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(s.lastOkTime.time_since_epoch()).count();
        // Dividing by 1000.0 instead of 1000 keeps the milliseconds: 1700000000123 becomes
        // 1700000000.123.
        sample(text, "pegelblick_last_reading_timestamp_seconds", numberText(milliseconds / 1000.0));
    }

    family(text, "pegelblick_readings_total", "counter", "Ticks since the start, by the state of their reading.");
    sample(text, "pegelblick_readings_total{state=\"ok\"}", std::to_string(s.ok));
    sample(text, "pegelblick_readings_total{state=\"read-error\"}", std::to_string(s.readErrors));
    sample(text, "pegelblick_readings_total{state=\"no-board\"}", std::to_string(s.noBoard));

    family(text, "pegelblick_recording_rows_waiting", "gauge",
           "Rows held in memory because the recording cannot be written now.");
    sample(text, "pegelblick_recording_rows_waiting", std::to_string(s.rowsWaiting));

    // Without publishing the whole families are left out, HELP and TYPE too, so a 0 for the
    // connection means a broker that is missed, not a feature that is off.
    if (s.publishing) {
        family(text, "pegelblick_publish_connected", "gauge",
               "Whether the MQTT broker has the connection (1) or not (0).");
        sample(text, "pegelblick_publish_connected", s.publishConnected ? "1" : "0");
        family(text, "pegelblick_publish_messages_dropped_total", "counter",
               "MQTT messages dropped because the buffer was full while the broker could not be reached.");
        sample(text, "pegelblick_publish_messages_dropped_total", std::to_string(s.messagesDropped));
    }

    family(text, "pegelblick_build_info", "gauge", "The program's version as a label; always 1.");
    sample(text, "pegelblick_build_info{version=\"" + escapedLabelValue(version) + "\"}", "1");
    return text;
}
