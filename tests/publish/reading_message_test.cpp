// The messages as a subscriber parses them: the summary of an interval, the
// bare volts, and the Home Assistant config.
#include "reading_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "german_locale.h"

namespace {

const PublisherOrigin ORIGIN{"logger", "labpc"};

using namespace std::chrono;
using nlohmann::json;

// 2026-12-16 08:30:01.123 UTC, 09:30:01.123 in Berlin.
const system_clock::time_point MOMENT = system_clock::time_point(seconds(1797409801)) + milliseconds(123);

class ReadingMessageInBerlin : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        if (old) oldZone_ = old;
        hadZone_ = old != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string oldZone_;
    bool hadZone_ = false;
};

Reading reading(int tick, ReadingState state, int raw = 0) {
    return Reading{MOMENT + milliseconds(100 * tick), state, state == ReadingState::ok ? raw : 0};
}

TEST_F(ReadingMessageInBerlin, AnIntervalIsItsNewestReadingAndTheStatisticsOfItsGoodOnes) {
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        json expected;
        std::optional<std::string> volts;
    };
    // 512 -> 1.802 V, 1023 -> 3.600 V, 0 -> 0.000 V, 1 -> 0.004 V.
    const Case cases[] = {
        {"one good reading",
         {reading(0, ReadingState::ok, 512)},
         {{"time", "2026-12-16T09:30:01.123+01:00"},
          {"state", "ok"},
          {"raw", 512},
          {"volts", 1.802},
          {"min", 1.802},
          {"max", 1.802},
          {"mean", 1.802},
          {"count", 1}},
         "1.802"},
        {"good readings, the newest last",
         {reading(0, ReadingState::ok, 0), reading(1, ReadingState::ok, 1023), reading(2, ReadingState::ok, 512)},
         {{"time", "2026-12-16T09:30:01.323+01:00"},
          {"state", "ok"},
          {"raw", 512},
          {"volts", 1.802},
          {"min", 0.0},
          {"max", 3.6},
          {"mean", 1.801},
          {"count", 3}},
         "1.802"},
        {"a failed read last: statistics of the good ones, no volts",
         {reading(0, ReadingState::ok, 1), reading(1, ReadingState::noBoard), reading(2, ReadingState::readError)},
         {{"time", "2026-12-16T09:30:01.323+01:00"},
          {"state", "read-error"},
          {"raw", nullptr},
          {"volts", nullptr},
          {"min", 0.004},
          {"max", 0.004},
          {"mean", 0.004},
          {"count", 1}},
         std::nullopt},
        {"no board all along",
         {reading(0, ReadingState::noBoard), reading(1, ReadingState::noBoard)},
         {{"time", "2026-12-16T09:30:01.223+01:00"},
          {"state", "no-board"},
          {"raw", nullptr},
          {"volts", nullptr},
          {"min", nullptr},
          {"max", nullptr},
          {"mean", nullptr},
          {"count", 0}},
         std::nullopt},
    };
    // The window's locale, whose decimal separator is a comma, must not reach the numbers.
    ScopedGermanLocale german;
    ASSERT_TRUE(german.switched());
    for (const Case& c : cases) {
        IntervalSummary summary;
        for (const Reading& r : c.readings) summary.add(r);
        const json parsed = json::parse(summary.readingJson());
        EXPECT_EQ(parsed, c.expected) << c.name << ": " << summary.readingJson();
        EXPECT_EQ(summary.voltsText(), c.volts) << c.name;
    }
    // Three decimals as the recording has them, also where they are zeros.
    IntervalSummary zeros;
    zeros.add(reading(0, ReadingState::ok, 0));
    EXPECT_NE(zeros.readingJson().find("\"volts\":0.000,\"min\":0.000,\"max\":0.000,\"mean\":0.000"), std::string::npos)
        << zeros.readingJson();
}

TEST(DiscoveryConfig, NamesTheReadingAndStatusTopicsAsValidJsonWhateverTheTopic) {
    PublishSwitches switches;
    switches.url = "mqtt://broker/lab \"A\"\\b3";
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    const json config = json::parse(discoveryConfig(settings));
    EXPECT_EQ(config["state_topic"], "lab \"A\"\\b3/reading");
    EXPECT_EQ(config["availability_topic"], "lab \"A\"\\b3/status");
    EXPECT_EQ(config["value_template"], "{{ value_json.volts }}");
    EXPECT_EQ(config["unit_of_measurement"], "V");
    EXPECT_EQ(config["device_class"], "voltage");
    EXPECT_EQ(config["state_class"], "measurement");
    // The ids are the publisher's, with program and machine; the device is the machine.
    EXPECT_EQ(config["unique_id"], settings.id);
    EXPECT_EQ(settings.id.rfind("pegelblick-logger-labpc-", 0), 0u) << settings.id;
    EXPECT_EQ(discoveryTopic(settings), "homeassistant/sensor/" + settings.id + "/config");
    EXPECT_EQ(config["device"]["identifiers"], json::array({settings.id}));
    EXPECT_EQ(config["device"]["name"], "Pegelblick labpc");
    // A stale value goes unavailable; so does the window's "stopped", which
    // the template makes "offline" (Home Assistant ignores a third payload).
    EXPECT_EQ(config["expire_after"], 10);
    EXPECT_EQ(config["availability_template"], "{{ 'online' if value == 'online' else 'offline' }}");
    EXPECT_EQ(config["payload_available"], "online");
    EXPECT_EQ(config["payload_not_available"], "offline");
    EXPECT_EQ(jsonString(std::string("a\nb\x01", 4)), "\"a\\u000ab\\u0001\"");
}

TEST(DiscoveryConfig, AReadingExpiresAfterThreeIntervalsAndNoSoonerThanTenSeconds) {
    const std::pair<double, int> cases[] = {{0.1, 10}, {1, 10},   {3.3, 10},      {3.4, 11},
                                            {4, 12},   {60, 180}, {86400, 259200}};
    for (const auto& [interval, seconds] : cases) EXPECT_EQ(expireAfterSeconds(interval), seconds) << interval;
}

}  // namespace
