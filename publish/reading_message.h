// The messages a publisher sends: a summary of the readings of one interval
// as JSON, the newest volts (and value of the quantity) as a bare number, the
// alarm state, and the Home Assistant discovery configs. Formatted without the toolkit and whatever the locale.
#pragma once

#include <optional>
#include <string>

#include "alarm.h"
#include "publish_settings.h"
#include "reading.h"

// The readings of one interval: the newest as it is, the ok ones summed up.
class IntervalSummary {
public:
    // With a quantity, its value and statistics join the volts.
    explicit IntervalSummary(std::optional<Quantity> quantity = std::nullopt) : quantity_(std::move(quantity)) {}
    void add(const Reading& reading);
    bool empty() const { return !newest_; }
    void clear();

    // {"time":...,"state":...,"raw":...,"volts":...,"min":...,"max":...,"mean":...,"count":...}, with a
    // quantity followed by "quantity","unit","value","value_min","value_max","value_mean" (numbers
    // with its decimals).
    std::string readingJson() const;
    // "1.802": the newest volts, or nothing unless the newest reading is ok.
    std::optional<std::string> voltsText() const;
    // "42.70": the newest value of the quantity; nothing without one or unless the newest reading is ok.
    std::optional<std::string> valueText() const;

private:
    struct Statistics {
        double minimum = 0, maximum = 0, sum = 0;
        void add(double x, bool first);
    };
    std::optional<Quantity> quantity_;
    std::optional<Reading> newest_;
    int count_ = 0;
    Statistics volts_, value_;
};

// A string as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

// The retained config that announces the sensor to Home Assistant, and the
// topic it goes to. Its ids are the publisher's id; its device is named
// after the machine ("Pegelblick HOST").
std::string discoveryTopic(const PublishSettings& settings);
std::string discoveryConfig(const PublishSettings& settings);
// The same for the quantity's sensor, beside the volts' one on the same
// device; only with a quantity.
std::string quantityDiscoveryTopic(const PublishSettings& settings);
std::string quantityDiscoveryConfig(const PublishSettings& settings);

// {"state":"high","since":TIME,"value":42.7,"limit":40.0}: the alarm state
// since the reading that changed it, its value and the limit it is beyond,
// numbers with the quantity's decimals (else volts with three). Both are null
// for normal and fault, which no limit holds, so that every message has the
// same fields.
std::string alarmJson(const AlarmEvent& event, const std::optional<Quantity>& quantity);

// The Home Assistant binary sensor of the alarm state, "problem" while it is
// not normal, with the message's fields as its attributes; on the same
// device as the sensors. Only with limits.
std::string alarmDiscoveryTopic(const PublishSettings& settings);
std::string alarmDiscoveryConfig(const PublishSettings& settings);

// The Home Assistant device class whose units include `unit` ("temperature"
// for "°C"), or empty where the unit does not map clearly onto one.
std::string homeAssistantDeviceClass(const std::string& unit);

// Seconds after which Home Assistant shows the value as unavailable when no
// message came: a few intervals, at least 10.
int expireAfterSeconds(double intervalSeconds);
