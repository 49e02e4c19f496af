// The publisher in the test's own process against a real broker, where the
// program cannot be driven far enough: a buffer that fills up while the
// broker is away.
#include "publisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "poll_until.h"
#include "reading_message.h"
#include "reading_series.h"

namespace {

// The tests never spell out a discovery topic. They ask quantityDiscoveryTopic,
// alarmDiscoveryTopic or discoveryTopic for it with the same settings the publisher got, so a
// change of this origin needs no change in them.
const PublisherOrigin ORIGIN{"logger", "testhost"};

using namespace std::chrono;
using nlohmann::json;

// The readings carry made-up times 100 ms apart, so twenty intervals pass without waiting. Twenty
// intervals of two messages make 40; with room for 6 the first 34 must go, which leaves the
// readings with the raw values 117, 118 and 119 and their volts.
TEST(Publisher, AFullBufferDropsTheOldestAndSaysHowManyOnceTheBrokerIsBack) {
    MqttBrokerOptions options;
    options.persistence = true;
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttClientOptions reader;
    // The reader has a fixed client id because it is created twice. MQTT knows a client by its id,
    // so the second subscriber counts as the first one come back.
    reader.clientId = "buffer-reader";
    auto subscriber = std::make_unique<MqttSubscriber>(broker, "lab/reading", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();

    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab";
    // At 0.1 s one tick fills an interval, so each reading handed over becomes messages at once
    // and the counts below are exact.
    switches.interval = "0.1";
    PublishSettings settings;
    // An empty string means the switches were accepted; otherwise it holds the complaint. The
    // settings are filled through the last argument.
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    // The capacity counts messages, not intervals. It is set on the finished settings, after the
    // switches have been read.
    settings.bufferCapacity = 6;  // three intervals: a reading and its volts each
    // The mutex and the lines are declared before the publisher, so they are destroyed after it
    // and its callback cannot reach them too late.
    std::mutex mutex;
    std::vector<std::string> lines;
    // The lock is needed because the publisher may report a line while the test thread is busy
    // elsewhere.
    Publisher publisher(settings, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    // The first connection has to stand before the broker is killed. Otherwise the lines would
    // tell of a failed first connection instead of a loss and a return.
    ASSERT_TRUE(pollUntil([&] { return publisher.connected(); }, 10000));

    ASSERT_TRUE(broker.kill());
    subscriber->stop();
    // Readings are handed over only after the publisher has noticed the loss. One handed over
    // earlier could still be given to the dying connection, and the count of dropped messages
    // would no longer be certain.
    ASSERT_TRUE(pollUntil([&] { return !publisher.connected(); }, 10000));
    const auto start = system_clock::now();
    for (int i = 0; i < 20; ++i) publisher.hand(Reading{start + milliseconds(100 * i), ReadingState::ok, 100 + i});
    // This is checked straight after the loop, with the broker still away: dropping happens as the
    // readings come in, not when the connection returns.
    EXPECT_EQ(publisher.messagesDropped(), 34u);
    ASSERT_TRUE(broker.restart()) << broker.log();
    subscriber = std::make_unique<MqttSubscriber>(broker, "lab/reading", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();
    // The long limit leaves time for the publisher's next attempt to connect. Three is all that
    // can come, since the other half of the buffer is volts on a topic this reader does not
    // follow.
    ASSERT_TRUE(subscriber->waitForCount("lab/reading", 3, seconds(20))) << broker.log();
    // Finishing first means that the messages and lines looked at below are complete.
    publisher.finish();

    std::vector<int> raws;
    for (const MqttMessage& m : subscriber->messages()) raws.push_back(json::parse(m.payload)["raw"]);
    EXPECT_EQ(raws, (std::vector<int>{117, 118, 119})) << "the newest three intervals, in order";
    // The lock is declared after the publisher and so released before the publisher is destroyed.
    // A line reported from its destructor would not wait for a lock held by the same thread.
    std::lock_guard<std::mutex> lock(mutex);
    // Exactly four lines: the 34 drops share one line, and failed attempts during the outage add
    // none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "MQTT: connected to 127.0.0.1:" + std::to_string(broker.port()));
    // rfind with position 0 tests for a prefix. The reason in the brackets is left open because it
    // depends on how the connection broke.
    EXPECT_EQ(lines[1].rfind("MQTT: connection lost (", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "MQTT: connected again to 127.0.0.1:" + std::to_string(broker.port()));
    EXPECT_EQ(lines[3], "MQTT: 34 messages dropped while the broker could not be reached (buffer full)");
    EXPECT_EQ(publisher.messagesDropped(), 34u) << "the count since the start, not since the report";
}

// Both cases go through the same steps and differ in the reason alone. The interval is left at its
// default; 25 ticks that make two whole intervals and five ticks over put it at ten ticks, or one
// second.
TEST(Publisher, ABrokerNeverReachedIsReportedOnceWithItsReasonAndSoIsWhatWasNotSent) {
    // A port where nothing listens, and a name no resolver knows (.invalid is reserved for that).
    const std::vector<int> ports = freeLoopbackPorts(1);
    // The port is used by its index below, so an empty result has to end the test here.
    ASSERT_EQ(ports.size(), 1u);
    struct Case {
        std::string address, reason;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(ports[0]), "refused"},
        {"broker.invalid:1883", "name lookup failed"},
    };
    for (const Case& c : cases) {
        PublishSwitches switches;
        switches.url = "mqtt://" + c.address + "/lab";
        PublishSettings settings;
        ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
        std::mutex mutex;
        std::vector<std::string> lines;
        {
            // The publisher lives in a block of its own. It is gone before the lines are counted,
            // so nothing can be added to them afterwards.
            Publisher publisher(settings, [&](const std::string& line) {
                std::lock_guard<std::mutex> lock(mutex);
                lines.push_back(line);
            });
            // The times run over 2.4 s although the loop takes no time. With no board there are no
            // volts, so an interval gives one message instead of two.
            const auto start = system_clock::now();
            for (int i = 0; i < 25; ++i)
                publisher.hand(Reading{start + milliseconds(100 * i), ReadingState::noBoard, 0});
            // The first failure has to be reported before the wait below begins, or the wait would
            // not show that the second attempt is silent. A name lookup can take longer than a
            // refused connection.
            ASSERT_TRUE(pollUntil(
                [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    return !lines.empty();
                },
                10000));
            // It tries again after a second, without saying so again.
            std::this_thread::sleep_for(milliseconds(1500));
            // Finishing closes the interval that was begun, which adds the third reading. No
            // broker will take what is waiting, so the test gives its own short time instead of
            // the default.
            publisher.finish(milliseconds(200));
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Two lines, the failure and the final count. A third would mean that the retry during the
        // 1.5 s was reported as well.
        ASSERT_EQ(lines.size(), 2u) << c.address;
        EXPECT_EQ(lines[0], "MQTT: cannot connect to " + c.address + " (" + c.reason + "), retrying");
        // Two whole intervals and the five ticks begun: three readings, no volts.
        EXPECT_EQ(lines[1], "MQTT: 3 messages were never published: the broker could not be reached");
    }
}

// A window that waits for its first Start: the broker hears "stopped" as the
// first status, never an "online" taken back, however fast the connection is.
TEST(Publisher, AStartStoppedSaysStoppedFirstAndOnlineOnlyAfterTheStart) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    // The subscriber is there before the publisher starts. Coming later it would get the retained
    // status alone and miss what was said before it.
    MqttSubscriber subscriber(broker, "lab/status");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab";
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    // No callback is given, as this test looks at the broker's side alone.
    Publisher publisher(settings, nullptr, SamplingAtStart::stopped);
    // Calling samplingStarted before this message has arrived could let the publisher connect as
    // already started, and "stopped" would not be heard.
    ASSERT_TRUE(subscriber.waitForCount("lab/status", 1, seconds(10))) << broker.log();
    publisher.samplingStarted();
    ASSERT_TRUE(subscriber.waitForCount("lab/status", 2, seconds(10))) << broker.log();
    publisher.finish();
    ASSERT_TRUE(subscriber.waitForCount("lab/status", 3, seconds(10))) << broker.log();
    std::vector<std::string> said;
    for (const MqttMessage& m : subscriber.messages()) said.push_back(m.payload);
    // The whole list is compared, so an "online" ahead of "stopped" or a repeated status fails
    // too.
    EXPECT_EQ(said, (std::vector<std::string>{"stopped", "online", "offline"}));
}

// Publishing to `broker` under "lab" at `interval`, announced to Home Assistant.
bool announcingSettings(const MqttBroker& broker, const std::string& interval, PublishSettings& settings) {
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab";
    switches.interval = interval;
    switches.haDiscovery = true;
    return publishSettingsFrom(switches, ORIGIN, nullptr, settings).empty();
}

// With a quantity, a subscriber gets its value in the reading and as a bare
// number of its own, and Home Assistant a second sensor.
TEST(Publisher, AQuantityReachesTheBrokerBesideTheVolts) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    // The wildcard brings readings, bare values and discovery messages to one subscriber;
    // messagesOn then picks them apart by topic.
    MqttSubscriber subscriber(broker, "#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSettings settings;
    ASSERT_TRUE(announcingSettings(broker, "0.2", settings));
    // The pairs are volts and the value there: 0 V is 0 cm and 3.6 V, the raw value 1023, is 200
    // cm. The 1 is the number of decimals. Raw 512 is 1.80176 V, so 100.098 cm, published as
    // 100.1.
    settings.quantity = Quantity{"Füllstand", "cm", 1, {{0, 0}, {3.6, 200}}};
    {
        Publisher publisher(settings, nullptr);
        ASSERT_TRUE(pollUntil([&] { return publisher.connected(); }, 10000));
        const auto start = system_clock::now();
        // Two ticks an interval: 1023 (200.0 cm) and 512 (100.1 cm), then 512 and a failed read.
        for (int i = 0; i < 2; ++i)
            publisher.hand(Reading{start + milliseconds(100 * i), ReadingState::ok, 1023 - 511 * i});
        // The good reading comes first and the failed one last, so this interval has a value to
        // average but its newest reading has none.
        publisher.hand(Reading{start + milliseconds(200), ReadingState::ok, 512});
        publisher.hand(Reading{start + milliseconds(300), ReadingState::readError, 0});
        ASSERT_TRUE(subscriber.waitForCount("lab/reading", 2)) << broker.log();
    }
    const std::vector<MqttMessage> readings = subscriber.messagesOn("lab/reading");
    const json first = json::parse(readings[0].payload);
    EXPECT_EQ(first["quantity"], "Füllstand");
    EXPECT_EQ(first["unit"], "cm");
    // The value is that of the newest tick, 512, while the maximum comes from the first tick,
    // 1023.
    EXPECT_DOUBLE_EQ(first["value"].get<double>(), 100.1);
    EXPECT_DOUBLE_EQ(first["value_max"].get<double>(), 200.0);
    EXPECT_DOUBLE_EQ(first["value_mean"].get<double>(), 150.0);  // 150.049 at one decimal
    // The good 512 earlier in the interval does not stand in for the failed newest reading.
    EXPECT_TRUE(json::parse(readings[1].payload)["value"].is_null());
    // Only an interval whose newest reading is good has a value, as with the volts.
    const std::vector<MqttMessage> values = subscriber.messagesOn("lab/value");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].payload, "100.1");
    // This asks the broker what it retains, which is what Home Assistant would find if it started
    // later.
    const std::optional<MqttMessage> sensor = retainedMessage(broker, quantityDiscoveryTopic(settings));
    ASSERT_TRUE(sensor) << broker.log();
    EXPECT_EQ(json::parse(sensor->payload)["unit_of_measurement"], "cm");
    ASSERT_TRUE(retainedMessage(broker, discoveryTopic(settings))) << "the volts' sensor stays";
}

// A quantity the window changes to while publishing: the readings after it
// carry it, and Home Assistant's sensor follows; without one it is removed.
TEST(Publisher, AChangedQuantityReachesTheReadingsAndHomeAssistant) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSettings settings;
    // With one tick to an interval, a change of quantity between two readings falls exactly
    // between two intervals, so no reading mixes the old and the new.
    ASSERT_TRUE(announcingSettings(broker, "0.1", settings));
    Publisher publisher(settings, nullptr);
    ASSERT_TRUE(pollUntil([&] { return publisher.connected(); }, 10000));
    const auto start = system_clock::now();
    publisher.hand(Reading{start, ReadingState::ok, 1023});
    // 3.6 V is 10 bar here, so the raw value 1023 must come out as 10.0.
    publisher.setQuantity(Quantity{"Druck", "bar", 2, {{0, 0}, {3.6, 10}}});
    publisher.hand(Reading{start + milliseconds(100), ReadingState::ok, 1023});
    // The first reading had no quantity and gives no bare value, so the first message on this
    // topic belongs to the second reading.
    ASSERT_TRUE(subscriber.waitForCount("lab/value", 1)) << broker.log();
    // These settings never get a quantity, so the topic does not depend on which one is in use.
    // That is why the sensor can be changed and removed under one topic.
    const std::string sensorTopic = quantityDiscoveryTopic(settings);
    ASSERT_TRUE(pollUntil([&] { return retainedMessage(broker, sensorTopic).has_value(); }, 10000));
    EXPECT_EQ(json::parse(retainedMessage(broker, sensorTopic)->payload)["unit_of_measurement"], "bar");

    // An empty quantity has to take back what the broker retains. In MQTT a retained message stays
    // until it is replaced or cleared, so merely sending no more would leave the sensor behind.
    publisher.setQuantity(std::nullopt);
    publisher.hand(Reading{start + milliseconds(200), ReadingState::ok, 1023});
    ASSERT_TRUE(subscriber.waitForCount("lab/reading", 3)) << broker.log();
    EXPECT_TRUE(pollUntil([&] { return !retainedMessage(broker, sensorTopic).has_value(); }, 10000))
        << "the quantity's sensor stays announced";
    publisher.finish();

    std::vector<json> readings;
    for (const MqttMessage& m : subscriber.messagesOn("lab/reading")) readings.push_back(json::parse(m.payload));
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_FALSE(readings[0].contains("quantity")) << "the interval before the change";
    EXPECT_EQ(readings[1]["quantity"], "Druck");
    EXPECT_DOUBLE_EQ(readings[1]["value"].get<double>(), 10.0);
    EXPECT_FALSE(readings[2].contains("quantity"));
    // Still the one value from the time of the second quantity; the third reading brought none.
    EXPECT_EQ(subscriber.messagesOn("lab/value").size(), 1u);
}

// A level in cm with one decimal, limits at 40 cm.
const Quantity LEVEL{"Füllstand", "cm", 1, {{0, 0}, {3.6, 200}}};

// The limit is fixed at 40, so events differ in time, state and value. What is not set here keeps
// the defaults of AlarmEvent.
AlarmEvent alarmEvent(system_clock::time_point time, AlarmState state, AlarmState previous, double value) {
    AlarmEvent event;
    event.time = time;
    event.state = state;
    event.previous = previous;
    event.value = value;
    event.limit = 40.0;
    return event;
}

// Empty payloads are left out because clearing a retained topic sends one, and json::parse throws
// on empty text.
std::vector<json> alarmsOf(const std::vector<MqttMessage>& messages) {
    std::vector<json> alarms;
    for (const MqttMessage& m : messages)
        if (m.topic == "lab/alarm" && !m.payload.empty()) alarms.push_back(json::parse(m.payload));
    return alarms;
}

// With limits the alarm state is retained from the start and after each
// change, with Home Assistant's binary sensor beside it; a broker that lost
// both (restarted without persistence) gets them again; when the limits go
// away so do they.
TEST(Publisher, TheAlarmStateIsRetainedFromTheStartAndAfterEachChangeAndSentAgainToABrokerThatLostIt) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/alarm");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSettings settings;
    ASSERT_TRUE(announcingSettings(broker, "0.1", settings));
    settings.quantity = LEVEL;
    settings.alarms = true;
    Publisher publisher(settings, nullptr);
    // The first state comes without any event having been handed over.
    ASSERT_TRUE(subscriber.waitForCount("lab/alarm", 1)) << broker.log();
    const auto start = system_clock::now();
    // The time is one second past a moment taken after the first message. The first "since" must
    // therefore lie at least 1000 ms before this one.
    publisher.alarmChanged(alarmEvent(start + seconds(1), AlarmState::high, AlarmState::normal, 42.66));
    ASSERT_TRUE(subscriber.waitForCount("lab/alarm", 2)) << broker.log();
    // Fetched before the next change, which would replace it at the broker.
    const std::optional<MqttMessage> high = retainedMessage(broker, "lab/alarm");
    ASSERT_TRUE(high) << broker.log();
    publisher.alarmChanged(alarmEvent(start + milliseconds(1500), AlarmState::normal, AlarmState::high, 38.0));
    ASSERT_TRUE(subscriber.waitForCount("lab/alarm", 3)) << broker.log();

    const std::vector<json> alarms = alarmsOf(subscriber.messages());
    ASSERT_EQ(alarms.size(), 3u);
    // "since" is copied from the message itself, as it cannot be known beforehand. Comparing the
    // whole object still catches a missing or an additional field.
    EXPECT_EQ(alarms[0],
              (json{{"state", "normal"}, {"since", alarms[0]["since"]}, {"value", nullptr}, {"limit", nullptr}}));
    EXPECT_LE(millisecondsOf(alarms[0]["since"]), millisecondsOf(alarms[1]["since"]) - 1000) << "since the start";
    EXPECT_EQ(json::parse(high->payload), alarms[1]);
    EXPECT_EQ(alarms[1]["state"], "high");
    // 42.66 is rounded to the one decimal of the quantity.
    EXPECT_DOUBLE_EQ(alarms[1]["value"].get<double>(), 42.7);
    EXPECT_DOUBLE_EQ(alarms[1]["limit"].get<double>(), 40.0);
    EXPECT_EQ(alarms[2]["state"], "normal");
    // The event carried 38.0 and 40.0, yet a normal state is published without value and limit.
    EXPECT_TRUE(alarms[2]["value"].is_null() && alarms[2]["limit"].is_null()) << alarms[2];
    // 1500 ms less 1000 ms: "since" is the time of the event, not the time of sending.
    EXPECT_EQ(millisecondsOf(alarms[2]["since"]) - millisecondsOf(alarms[1]["since"]), 500);
    for (const MqttMessage& m : subscriber.messages()) EXPECT_EQ(m.qos, 1);
    const std::string sensorTopic = alarmDiscoveryTopic(settings);
    const std::optional<MqttMessage> sensor = retainedMessage(broker, sensorTopic);
    ASSERT_TRUE(sensor) << broker.log();
    EXPECT_EQ(json::parse(sensor->payload)["device_class"], "problem");

    ASSERT_TRUE(broker.restart()) << broker.log();
    // This holds as long as the publisher has not yet connected again, so it comes right after the
    // restart.
    ASSERT_FALSE(retainedMessage(broker, "lab/alarm")) << "the broker kept it: nothing to test";
    std::optional<MqttMessage> again;
    // The lambda stores what it fetched, so the message that ended the polling is the one compared
    // below.
    ASSERT_TRUE(pollUntil([&] { return (again = retainedMessage(broker, "lab/alarm")).has_value(); }, 20000))
        << broker.log();
    // Equal in all fields, "since" included: sending the state again does not give it a new time.
    EXPECT_EQ(json::parse(again->payload), alarms[2]) << "not the state now";
    EXPECT_TRUE(retainedMessage(broker, sensorTopic)) << "the binary sensor is not announced again";

    publisher.setAlarms(false);
    EXPECT_TRUE(pollUntil([&] { return !retainedMessage(broker, sensorTopic).has_value(); }, 10000))
        << "the binary sensor stays";
    EXPECT_TRUE(pollUntil([&] { return !retainedMessage(broker, "lab/alarm").has_value(); }, 10000))
        << "the alarm state stays";
    publisher.setAlarms(true);
    ASSERT_TRUE(pollUntil([&] { return retainedMessage(broker, sensorTopic).has_value(); }, 10000));
    // Fetched once without polling, so the state has to be there by the time the sensor is.
    const std::optional<MqttMessage> anew = retainedMessage(broker, "lab/alarm");
    ASSERT_TRUE(anew);
    EXPECT_EQ(json::parse(anew->payload)["state"], "normal");
    publisher.finish();
}

// Changes while the broker cannot be reached wait with the readings and
// arrive in order: an alarm that came and went in an outage is not lost.
TEST(Publisher, AlarmChangesDuringAnOutageArriveInOrderAfterIt) {
    MqttBrokerOptions options;
    options.persistence = true;
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttClientOptions reader;
    reader.clientId = "alarm-reader";
    auto subscriber = std::make_unique<MqttSubscriber>(broker, "lab/alarm", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();
    PublishSettings settings;
    ASSERT_TRUE(announcingSettings(broker, "0.1", settings));
    settings.alarms = true;
    Publisher publisher(settings, nullptr);
    // The first normal state has to be delivered before the broker goes down, so that what is
    // handed over during the outage is the two changes and nothing else.
    ASSERT_TRUE(subscriber->waitForCount("lab/alarm", 1)) << broker.log();

    ASSERT_TRUE(broker.kill());
    subscriber->stop();
    ASSERT_TRUE(pollUntil([&] { return !publisher.connected(); }, 10000));
    const auto start = system_clock::now();
    // The two events are 300 ms apart by their own times but handed over together, which lets the
    // check below tell event time from sending time.
    publisher.alarmChanged(alarmEvent(start, AlarmState::high, AlarmState::normal, 41.0));
    publisher.alarmChanged(alarmEvent(start + milliseconds(300), AlarmState::normal, AlarmState::high, 39.0));
    ASSERT_TRUE(broker.restart()) << broker.log();
    subscriber = std::make_unique<MqttSubscriber>(broker, "lab/alarm", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();
    // A fixed count would not do, because the new subscriber may first be given the old normal
    // state again. For the same reason a normal at the end proves nothing until a high has been
    // seen as well.
    ASSERT_TRUE(subscriber->waitFor([](auto& m) {
        const std::vector<json> alarms = alarmsOf(m);
        return alarms.size() >= 2 && alarms.back()["state"] == "normal" &&
               std::any_of(alarms.begin(), alarms.end(), [](const json& a) { return a["state"] == "high"; });
    })) << broker.log();
    publisher.finish();

    const std::vector<json> alarms = alarmsOf(subscriber->messages());
    const auto high = std::find_if(alarms.begin(), alarms.end(), [](const json& a) { return a["state"] == "high"; });
    ASSERT_NE(high, alarms.end());
    // Checked before high + 1 is read below; past the end there would be nothing to read.
    ASSERT_NE(high + 1, alarms.end()) << "nothing after the high";
    EXPECT_EQ((*high)["value"], 41.0);
    EXPECT_EQ((*(high + 1))["state"], "normal");
    EXPECT_EQ(millisecondsOf((*(high + 1))["since"]) - millisecondsOf((*high)["since"]), 300) << "out of order";
    const std::optional<MqttMessage> kept = retainedMessage(broker, "lab/alarm");
    ASSERT_TRUE(kept) << broker.log();
    // The broker retains the last message it got. Had the two changes arrived the other way round,
    // it would be left with "high".
    EXPECT_EQ(json::parse(kept->payload), alarms.back());
}

}  // namespace
