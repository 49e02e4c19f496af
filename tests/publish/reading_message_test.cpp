// The messages as a subscriber parses them: the summary of an interval, the
// bare volts, and the Home Assistant config.
#include "reading_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "german_locale.h"

namespace {

// Checks the texts the publisher sends: interval summaries, alarm events and the discovery configs
// for Home Assistant. The summary tests feed readings through add() and then compare what
// readingJson(), voltsText() and valueText() return. The discovery tests first fill the settings
// with publishSettingsFrom() from a broker address and ORIGIN, whose two words come back in the id
// and the device name, and only then build configs and topics from them. Output is mostly parsed
// as JSON before comparing, and searched or compared as text where the printed decimals matter.
// Tests that expect local timestamps run in a fixture that sets the time zone.
const PublisherOrigin ORIGIN{"logger", "labpc"};

using namespace std::chrono;
using nlohmann::json;

// 2026-12-16 08:30:01.123 UTC, 09:30:01.123 in Berlin.
const system_clock::time_point MOMENT = system_clock::time_point(seconds(1797409801)) + milliseconds(123);

// Pins the process to Berlin time for one test and puts the previous zone back afterwards, so that
// expected timestamps can carry +01:00 whatever zone the machine uses.
class ReadingMessageInBerlin : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // Copied at once, because the pointer from getenv may no longer be valid after the setenv
        // below.
        if (old) oldZone_ = old;
        hadZone_ = old != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read TZ again; changing the variable alone need not affect
        // conversions to local time.
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        // The restored zone also has to be read again, or later tests in this process could still
        // convert with Berlin time.
        tzset();
    }

private:
    std::string oldZone_;
    // Tells an unset TZ from one set to an empty text. The two can mean different zones, so
    // oldZone_ being empty is not enough to decide between setenv and unsetenv.
    bool hadZone_ = false;
};

// Builds a reading 100 ms per tick after MOMENT, so tick 2 is stamped 09:30:01.323. The raw value
// is kept only for an ok state; for a failed one it is forced to 0, which the summary must not
// count as a measured 0 V.
Reading reading(int tick, ReadingState state, int raw = 0) {
    return Reading{MOMENT + milliseconds(100 * tick), state, state == ReadingState::ok ? raw : 0};
}

TEST_F(ReadingMessageInBerlin, AnIntervalIsItsNewestReadingAndTheStatisticsOfItsGoodOnes) {
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        // Compared as a whole object, so an additional field fails the case just as a missing one
        // does.
        json expected;
        // The bare text for the newest reading, or nullopt when that reading failed, even if
        // earlier ones in the interval were good.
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
    // Without the comma locale in force the loop would pass without proving anything, so the test
    // stops here. The locale stays until the end of the test and also covers the check of the
    // zeros.
    ASSERT_TRUE(german.switched());
    for (const Case& c : cases) {
        IntervalSummary summary;
        for (const Reading& r : c.readings) summary.add(r);
        // Parsing compares numbers by value and ignores field order: 3.600 in the text equals 3.6
        // in the table. For the second case the mean is (0 + 3.6 + 1.80176) / 3 = 1.80059, printed
        // as 1.801.
        const json parsed = json::parse(summary.readingJson());
        EXPECT_EQ(parsed, c.expected) << c.name << ": " << summary.readingJson();
        EXPECT_EQ(summary.voltsText(), c.volts) << c.name;
    }
    // Three decimals as the recording has them, also where they are zeros.
    IntervalSummary zeros;
    zeros.add(reading(0, ReadingState::ok, 0));
    // Searched in the raw text, since parsing would turn 0.000 into plain 0. This also fixes the
    // order of these four fields and that no spaces stand between them.
    EXPECT_NE(zeros.readingJson().find("\"volts\":0.000,\"min\":0.000,\"max\":0.000,\"mean\":0.000"), std::string::npos)
        << zeros.readingJson();
}

TEST(DiscoveryConfig, NamesTheReadingAndStatusTopicsAsValidJsonWhateverTheTopic) {
    PublishSwitches switches;
    // The path of the address becomes the topic prefix. The quotes and the backslash in it would
    // break the config if they were written into the JSON unescaped.
    switches.url = "mqtt://broker/lab \"A\"\\b3";
    PublishSettings settings;
    // An empty text means success. The rest of the test reads the settings, so it cannot go on
    // after an error.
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
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves open
    // what follows it.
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
    // JSON forbids raw control characters inside strings. They come out as four-digit escapes, the
    // newline included, rather than in its short form.
    EXPECT_EQ(jsonString(std::string("a\nb\x01", 4)), "\"a\\u000ab\\u0001\"");
}

TEST(DiscoveryConfig, AReadingExpiresAfterThreeIntervalsAndNoSoonerThanTenSeconds) {
    // The triple is rounded up to whole seconds: 3.4 s gives 10.2 and so 11, while 3.3 s gives 9.9
    // and so 10. Below that the floor of ten seconds holds, as for 0.1 s.
    const std::pair<double, int> cases[] = {{0.1, 10}, {1, 10},   {3.3, 10},      {3.4, 11},
                                            {4, 12},   {60, 180}, {86400, 259200}};
    for (const auto& [interval, seconds] : cases) EXPECT_EQ(expireAfterSeconds(interval), seconds) << interval;
}

// A thermistor divider: the value falls as the volts rise, so the interval's
// lowest value is that of its highest volts.
const Quantity TEMPERATURE{"Temperatur \"innen\"", "°C", 2, {{0, 100}, {3.6, -20}}};

TEST_F(ReadingMessageInBerlin, WithAQuantityTheIntervalCarriesItsValueAndStatisticsAsNumbers) {
    IntervalSummary summary(TEMPERATURE);
    // 0 -> 100.00, 1023 -> -20.00, 512 -> 100 - 120 * 512 / 1023 = 39.94
    for (int raw : {512, 0, 1023}) summary.add(reading(raw == 512 ? 0 : raw == 0 ? 1 : 2, ReadingState::ok, raw));
    // A failure in the middle: it adds nothing to the statistics, so five calls of add() give a
    // count of 4, and the good reading after it supplies the value again.
    summary.add(reading(3, ReadingState::readError));
    summary.add(reading(4, ReadingState::ok, 512));
    const json parsed = json::parse(summary.readingJson());
    EXPECT_EQ(parsed["quantity"], "Temperatur \"innen\"");
    EXPECT_EQ(parsed["unit"], "°C");
    EXPECT_DOUBLE_EQ(parsed["value"].get<double>(), 39.94);
    // Comes from raw 1023, the highest volts. Converting the lowest volts instead would give 100
    // here and swap the two extremes.
    EXPECT_DOUBLE_EQ(parsed["value_min"].get<double>(), -20.0);
    EXPECT_DOUBLE_EQ(parsed["value_max"].get<double>(), 100.0);
    // The mean of the four values, not the value of the mean volts.
    EXPECT_DOUBLE_EQ(parsed["value_mean"].get<double>(), 39.97);
    EXPECT_EQ(parsed["count"], 4);
    EXPECT_EQ(parsed["volts"], 1.802) << "the volts stay";
    // With its decimals, also where they are zeros.
    EXPECT_NE(summary.readingJson().find("\"value_min\":-20.00,\"value_max\":100.00"), std::string::npos)
        << summary.readingJson();
    EXPECT_EQ(summary.valueText(), "39.94");

    IntervalSummary failed(TEMPERATURE);
    failed.add(reading(0, ReadingState::noBoard));
    const json none = json::parse(failed.readingJson());
    // The fields must be present and null, not left out: a const json may only be asked with []
    // for a key it has.
    for (const char* field : {"value", "value_min", "value_max", "value_mean"})
        EXPECT_TRUE(none[field].is_null()) << field;
    EXPECT_EQ(failed.valueText(), std::nullopt);
    // Cleared for the next interval, the quantity stays.
    summary.clear();
    summary.add(reading(5, ReadingState::ok, 0));
    EXPECT_EQ(summary.valueText(), "100.00");
    // Without a quantity, none of its fields.
    IntervalSummary volts;
    volts.add(reading(0, ReadingState::ok, 512));
    EXPECT_FALSE(json::parse(volts.readingJson()).contains("value"));
    EXPECT_EQ(volts.valueText(), std::nullopt);
}

TEST(DiscoveryConfig, AQuantityIsASecondSensorOfTheSameDeviceInItsUnit) {
    PublishSwitches switches;
    switches.url = "mqtt://broker/lab/tank";
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    // Set directly on the finished settings, as the switches above name no quantity. The two
    // points map 0 V to 0 cm and 3.6 V to 200 cm.
    settings.quantity = Quantity{"Füllstand", "cm", 1, {{0, 0}, {3.6, 200}}};
    // The config of the volts serves as the reference for what both sensors must share and for the
    // id they must not share.
    const json volts = json::parse(discoveryConfig(settings));
    const json config = json::parse(quantityDiscoveryConfig(settings));
    EXPECT_EQ(config["name"], "Füllstand lab/tank");
    EXPECT_EQ(config["state_topic"], "lab/tank/reading");
    EXPECT_EQ(config["value_template"], "{{ value_json.value }}");
    EXPECT_EQ(config["unit_of_measurement"], "cm");
    EXPECT_EQ(config["device_class"], "distance");
    EXPECT_EQ(config["state_class"], "measurement");
    EXPECT_NE(config["unique_id"], volts["unique_id"]);
    // The topic contains the sensor's own id, so the two configs do not replace each other on the
    // broker.
    EXPECT_EQ(quantityDiscoveryTopic(settings),
              "homeassistant/sensor/" + config["unique_id"].get<std::string>() + "/config");
    EXPECT_EQ(config["device"], volts["device"]) << "one device with two sensors";
    EXPECT_EQ(config["availability_topic"], volts["availability_topic"]);

    // A unit Home Assistant lists for no class, or for more than one, gets none; no unit, no unit field.
    settings.quantity->unit = "%";
    EXPECT_FALSE(json::parse(quantityDiscoveryConfig(settings)).contains("device_class"));
    settings.quantity->unit = "";
    const json bare = json::parse(quantityDiscoveryConfig(settings));
    EXPECT_FALSE(bare.contains("unit_of_measurement"));
    EXPECT_FALSE(bare.contains("device_class"));

    // Units are matched exactly, including upper and lower case: "°C" has a class, "°c" has none.
    // An empty text stands for no class.
    const std::pair<const char*, const char*> units[] = {
        {"°C", "temperature"}, {"K", "temperature"},    {"bar", "pressure"}, {"hPa", "pressure"},
        {"mm", "distance"},    {"L", "volume_storage"}, {"mA", "current"},   {"V", "voltage"},
        {"kg", "weight"},      {"Hz", "frequency"},     {"°c", ""},          {"cm³", ""},
        {"ppm", ""},           {"Liter", ""},
    };
    for (const auto& [unit, deviceClass] : units) EXPECT_EQ(homeAssistantDeviceClass(unit), deviceClass) << unit;
}

TEST_F(ReadingMessageInBerlin, AnAlarmSaysItsStateSinceWhenAndTheValueAndLimitOnlyBeyondALimit) {
    const Quantity level{"Füllstand", "cm", 1, {{0, 0}, {3.6, 200}}};
    // Builds an event at MOMENT. The previous state is filled in too, though none of the expected
    // texts shows it.
    const auto event = [](AlarmState state, AlarmState previous, std::optional<double> value,
                          std::optional<double> limit) {
        AlarmEvent e;
        e.time = MOMENT;
        e.state = state;
        e.previous = previous;
        e.value = value;
        e.limit = limit;
        return e;
    };
    struct Case {
        const char* name;
        AlarmEvent event;
        std::optional<Quantity> quantity;
        std::string expected;  // the text itself: the decimals are part of it
    };
    const std::string since = "\"since\":\"2026-12-16T09:30:01.123+01:00\"";
    // With a quantity its decimals apply, so 42.66 at one decimal becomes 42.7 and the limit 40.0.
    // Without one, volts are printed with three, so 0.0004 becomes 0.000. The cleared case passes
    // 38.0 and 40 in, yet expects null for both, because the state is normal.
    const Case cases[] = {
        {"high, the quantity's decimals", event(AlarmState::high, AlarmState::normal, 42.66, 40), level,
         "{\"state\":\"high\"," + since + ",\"value\":42.7,\"limit\":40.0}"},
        {"low in volts", event(AlarmState::low, AlarmState::fault, 0.0004, 0.5), std::nullopt,
         "{\"state\":\"low\"," + since + ",\"value\":0.000,\"limit\":0.500}"},
        {"cleared: the limit that held is not beyond", event(AlarmState::normal, AlarmState::high, 38.0, 40), level,
         "{\"state\":\"normal\"," + since + ",\"value\":null,\"limit\":null}"},
        {"fault", event(AlarmState::fault, AlarmState::normal, std::nullopt, std::nullopt), level,
         "{\"state\":\"fault\"," + since + ",\"value\":null,\"limit\":null}"},
        {"the start", event(AlarmState::normal, AlarmState::normal, std::nullopt, std::nullopt), std::nullopt,
         "{\"state\":\"normal\"," + since + ",\"value\":null,\"limit\":null}"},
    };
    ScopedGermanLocale german;
    ASSERT_TRUE(german.switched());
    for (const Case& c : cases) {
        const std::string text = alarmJson(c.event, c.quantity);
        EXPECT_EQ(text, c.expected) << c.name;
        // Checks the syntax separately, since the comparison above would also accept a mistake
        // made alike in the expected text.
        EXPECT_TRUE(json::accept(text)) << c.name;
    }
}

TEST(DiscoveryConfig, TheAlarmIsABinaryProblemSensorOfTheSameDeviceOnTheAlarmTopic) {
    PublishSwitches switches;
    switches.url = "mqtt://broker/lab \"A\"/tank";
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    settings.alarms = true;
    const json volts = json::parse(discoveryConfig(settings));
    const json config = json::parse(alarmDiscoveryConfig(settings));
    EXPECT_EQ(config["name"], "Alarm lab \"A\"/tank");
    EXPECT_EQ(config["device_class"], "problem");
    EXPECT_EQ(config["state_topic"], "lab \"A\"/tank/alarm");
    // The same message serves twice: the template below takes the state from it, and Home
    // Assistant shows its fields, such as since and limit, as attributes of the sensor.
    EXPECT_EQ(config["json_attributes_topic"], "lab \"A\"/tank/alarm");
    // Any state other than normal counts as a problem, so a fault switches the sensor ON just as
    // high and low do.
    EXPECT_EQ(config["value_template"], "{{ 'ON' if value_json.state != 'normal' else 'OFF' }}");
    EXPECT_EQ(config["payload_on"], "ON");
    EXPECT_EQ(config["payload_off"], "OFF");
    EXPECT_FALSE(config.contains("expire_after")) << "the state comes only when it changes";
    EXPECT_FALSE(config.contains("unit_of_measurement"));
    EXPECT_EQ(config["unique_id"], settings.id + "_alarm");
    EXPECT_EQ(alarmDiscoveryTopic(settings), "homeassistant/binary_sensor/" + settings.id + "_alarm/config");
    EXPECT_EQ(config["device"], volts["device"]) << "one device";
    // Availability is compared with the volts config rather than with fixed texts, so the sensors
    // of one device become unavailable by the same rule.
    for (const char* key :
         {"availability_topic", "availability_template", "payload_available", "payload_not_available"})
        EXPECT_EQ(config[key], volts[key]) << key;
}

}  // namespace
