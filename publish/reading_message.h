// The messages a publisher sends: a summary of the readings of one interval
// as JSON, the newest volts as a bare number, and the Home Assistant
// discovery config. Formatted without the toolkit and whatever the locale.
#pragma once

#include <optional>
#include <string>

#include "publish_settings.h"
#include "reading.h"

// The readings of one interval: the newest as it is, the ok ones summed up.
class IntervalSummary {
public:
    void add(const Reading& reading);
    bool empty() const { return !newest_; }
    void clear();

    // {"time":...,"state":...,"raw":...,"volts":...,"min":...,"max":...,"mean":...,"count":...}
    std::string readingJson() const;
    // "1.802": the newest volts, or nothing unless the newest reading is ok.
    std::optional<std::string> voltsText() const;

private:
    std::optional<Reading> newest_;
    int count_ = 0;
    double minimum_ = 0, maximum_ = 0, sum_ = 0;
};

// A string as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

// The retained config that announces the sensor to Home Assistant, and the
// topic it goes to. Its ids are the publisher's id; its device is named
// after the machine ("Pegelblick HOST").
std::string discoveryTopic(const PublishSettings& settings);
std::string discoveryConfig(const PublishSettings& settings);

// Seconds after which Home Assistant shows the value as unavailable when no
// message came: a few intervals, at least 10.
int expireAfterSeconds(double intervalSeconds);
