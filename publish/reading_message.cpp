#include "reading_message.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recording_row.h"
#include "value_text.h"

void IntervalSummary::add(const Reading& reading) {
    newest_ = reading;
    if (reading.state != ReadingState::ok) return;
    const double volts = voltsFromRaw(reading.raw);
    minimum_ = count_ == 0 ? volts : std::min(minimum_, volts);
    maximum_ = count_ == 0 ? volts : std::max(maximum_, volts);
    sum_ += volts;
    ++count_;
}

void IntervalSummary::clear() {
    *this = IntervalSummary{};
}

std::string IntervalSummary::readingJson() const {
    if (!newest_) return {};
    const Reading& reading = *newest_;
    const bool ok = reading.state == ReadingState::ok;
    std::string json = "{\"time\":\"" + localIsoTimestamp(reading.time) + "\"";
    json += std::string(",\"state\":\"") + stateName(reading.state) + "\"";
    json += ",\"raw\":" + (ok ? std::to_string(reading.raw) : std::string("null"));
    json += ",\"volts\":" + (ok ? voltsNumber(levelOfRaw(reading.raw)) : std::string("null"));
    if (count_ > 0) {
        json += ",\"min\":" + fixedText(minimum_, 3) + ",\"max\":" + fixedText(maximum_, 3) +
                ",\"mean\":" + fixedText(sum_ / count_, 3);
    } else {
        json += ",\"min\":null,\"max\":null,\"mean\":null";
    }
    json += ",\"count\":" + std::to_string(count_) + "}";
    return json;
}

std::optional<std::string> IntervalSummary::voltsText() const {
    if (!newest_ || newest_->state != ReadingState::ok) return std::nullopt;
    return voltsNumber(levelOfRaw(newest_->raw));
}

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

std::string discoveryTopic(const PublishSettings& settings) {
    return "homeassistant/sensor/" + settings.id + "/config";
}

int expireAfterSeconds(double intervalSeconds) {
    // Three intervals: one late or lost message does not make the value
    // unavailable. At least ten seconds: the first reconnects after a short
    // drop of the connection (1 s, 2 s, 4 s) fit in before it does.
    return std::max(10, static_cast<int>(std::ceil(3 * intervalSeconds - 1e-9)));
}

std::string discoveryConfig(const PublishSettings& settings) {
    const std::string id = jsonString(settings.id);
    return "{\"name\":" + jsonString("Pegel " + settings.topic) +
           ",\"state_topic\":" + jsonString(settings.topic + "/reading") +
           ",\"value_template\":\"{{ value_json.volts }}\""
           ",\"unit_of_measurement\":\"V\",\"device_class\":\"voltage\",\"state_class\":\"measurement\""
           ",\"expire_after\":" +
           std::to_string(expireAfterSeconds(settings.intervalSeconds)) +
           ",\"availability_topic\":" + jsonString(settings.topic + "/status") +
           // Home Assistant ignores a status that is neither of its two
           // payloads: the window's "stopped" is mapped to "offline".
           ",\"availability_template\":\"{{ 'online' if value == 'online' else 'offline' }}\""
           ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"" +
           ",\"unique_id\":" + id + ",\"device\":{\"identifiers\":[" + id +
           "],\"name\":" + jsonString("Pegelblick " + settings.machine) +
           ",\"manufacturer\":\"Pegelblick\",\"model\":\"Pegelblick\"}}";
}
