// Publishing from the real window against the simulated board and a real
// broker (Debian's mosquitto, started by the test on loopback): every tick
// goes out, and the context menu tells whether the broker has the connection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "context_menu.h"
#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "reading_publisher.h"
#include "window_fixture.h"

namespace {

// Takes readings from the simulated board through the real window to a broker and reads them back
// as JSON. Each test starts its own broker, subscribes, builds a publisher from switches and lends
// it to the frame with BeginPublishing, then drives the window with sample(), tick(), start() and
// stop(). The subscriber is ready before the publisher exists, so what it collects covers the run
// from its first message. The publisher belongs to the test, which hands the frame nullptr at its
// end so that no pointer to it is left behind.
const PublisherOrigin ORIGIN{"window", "testhost"};

class PublishingWindowTest : public WindowTest {
protected:
    Shown contextMenu() {
        return contextMenuShown(*frame,
                                [&] {
                                    // Shift+F10 goes to whichever control has the focus, so the
                                    // focus is set first; Escape then leaves the menu without
                                    // choosing an item.
                                    frame->m_startButton->SetFocus();
                                    wxUIActionSimulator().Char(WXK_F10, wxMOD_SHIFT);
                                },
                                {WXK_ESCAPE});
    }
};

TEST_F(PublishingWindowTest, EveryTickIsPublishedAndTheContextMenuShowsTheConnection) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/window/reading");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/window";
    // One tick long, so each tick makes a message of its own instead of being gathered with its
    // neighbours.
    switches.interval = "0.1";
    PublishSettings settings;
    // The return value is the fault's text; an empty one means that the settings were filled in.
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    std::string failure;
    const auto publisher = publisherMaker(failure)(settings, nullptr, false);
    frame->BeginPublishing(publisher.get());
    // The connection may come after BeginPublishing has returned, so nothing is sampled until it
    // stands, for at most 10 s.
    ASSERT_TRUE(waitUntil([&] { return publisher->connected(); }, 10000));

    start();
    sample(512);
    sample(1023);
    sim.setPlugged(board, 0);
    // A bare tick instead of sample(): the unplugged board has no raw value, yet the tick must
    // still go out, with raw null.
    tick();
    ASSERT_TRUE(subscriber.waitForCount("lab/window/reading", 3)) << broker.log();
    std::vector<std::pair<std::string, nlohmann::json>> seen;
    for (const MqttMessage& m : subscriber.messages()) {
        const nlohmann::json reading = nlohmann::json::parse(m.payload);
        seen.emplace_back(reading["state"], reading["raw"]);
    }
    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"ok", 512}, {"ok", 1023}, {"no-board", nullptr}};
    EXPECT_EQ(seen, expected);

    Shown shown = contextMenu();
    ASSERT_FALSE(shown.items.empty());
    EXPECT_EQ(shown.items.back(), std::make_pair(wxString("MQTT: verbunden mit 127.0.0.1"), false));
    EXPECT_EQ(shown.items[shown.items.size() - 2].first, "") << "a separator before it";

    ASSERT_TRUE(broker.kill());
    // The loss is noticed some time after the broker has gone; only then is the menu opened again.
    ASSERT_TRUE(waitUntil([&] { return !publisher->connected(); }, 10000));
    shown = contextMenu();
    ASSERT_FALSE(shown.items.empty());
    EXPECT_EQ(shown.items.back(), std::make_pair(wxString("MQTT: getrennt"), false));
    frame->BeginPublishing(nullptr);
}

// With limits the window's alarm goes to the broker as the logger's does:
// retained, "normal" from the start, then each change after its reading.
TEST_F(PublishingWindowTest, TheAlarmIsPublishedAtEachChange) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/window/alarm");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/window";
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    // No switch here asks for alarms, so they are turned on by hand before the publisher is made
    // from the settings.
    settings.alarms = true;
    AlarmLimits limits;
    limits.above = 1.0;  // volts
    frame->BeginAlarms(limits, "");
    std::string failure;
    const auto publisher = publisherMaker(failure)(settings, nullptr, false);
    frame->BeginPublishing(publisher.get());
    ASSERT_TRUE(waitUntil([&] { return publisher->connected(); }, 10000));

    start();
    sample(100);  // 0.352 V
    sample(512);  // 1.802 V: above
    sample(100);
    // Three messages for two changes: the "normal" of the start, "high" at 512 and "normal" again.
    // The first 100 stays below the limit and changes nothing.
    ASSERT_TRUE(subscriber.waitForCount("lab/window/alarm", 3)) << broker.log();
    std::vector<std::pair<std::string, nlohmann::json>> seen;
    for (const MqttMessage& m : subscriber.messages()) {
        // A broker delivers at the lower of the publisher's and the subscriber's quality of
        // service, so a 1 here shows that the alarm was sent with at least 1.
        EXPECT_EQ(m.qos, 1);
        const nlohmann::json alarm = nlohmann::json::parse(m.payload);
        seen.emplace_back(alarm["state"], alarm["value"]);
    }
    // Only "high" carries a value: 512 * 3.6 / 1023 = 1.8018, sent as 1.802.
    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"normal", nullptr}, {"high", 1.802}, {"normal", nullptr}};
    EXPECT_EQ(seen, expected);
    frame->BeginPublishing(nullptr);
}

// Stop sends the interval begun at once and says "stopped" on the status
// topic, retained; Start says "online" again.
TEST_F(PublishingWindowTest, StopSendsThePartIntervalAtOnceAndTheStatusFollowsStopAndStart) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    // The wildcard brings every topic below lab/window, so readings and status messages are told
    // apart by topic further down.
    MqttSubscriber subscriber(broker, "lab/window/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    PublishSwitches switches;
    switches.url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/window";
    switches.interval = "10";  // a hundred ticks: only Stop can end this interval in time
    PublishSettings settings;
    ASSERT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    std::string failure;
    const auto publisher = publisherMaker(failure)(settings, nullptr, false);
    frame->BeginPublishing(publisher.get());
    // Makes a condition for waitFor that holds when the newest status message has this payload. It
    // searches from the back and lets the first status found decide; with none yet it is false and
    // the wait goes on.
    auto status = [](const std::string& payload) {
        return [payload](const std::vector<MqttMessage>& messages) {
            for (auto m = messages.rbegin(); m != messages.rend(); ++m)
                if (m->topic == "lab/window/status") return m->payload == payload;
            return false;
        };
    };
    ASSERT_TRUE(waitUntil([&] { return publisher->connected(); }, 10000));

    start();
    ASSERT_TRUE(subscriber.waitFor(status("online"))) << broker.log();
    sample(512);
    sample(700);
    sample(1023);
    EXPECT_TRUE(subscriber.messagesOn("lab/window/reading").empty()) << "the interval is not over";
    stop();
    // Three seconds are well short of the 10 s interval, so a reading that arrives in time was
    // sent by Stop.
    ASSERT_TRUE(subscriber.waitForCount("lab/window/reading", 1, std::chrono::seconds(3))) << "Stop sent nothing";
    const nlohmann::json reading = nlohmann::json::parse(subscriber.messagesOn("lab/window/reading").front().payload);
    // All three samples are counted, but raw is the last one, 1023, and not their mean of 745.
    EXPECT_EQ(reading["count"], 3);
    EXPECT_EQ(reading["raw"], 1023);
    ASSERT_TRUE(subscriber.waitFor(status("stopped"))) << broker.log();
    // A retained message is what the broker hands to a later subscriber, so this checks more than
    // the live delivery seen above.
    const std::optional<MqttMessage> kept = retainedMessage(broker, "lab/window/status");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->payload, "stopped");

    start();
    // The "online" of the first Start cannot satisfy this: "stopped" came after it and is the
    // newest status until Start speaks again.
    ASSERT_TRUE(subscriber.waitFor(status("online"))) << broker.log();
    EXPECT_EQ(retainedMessage(broker, "lab/window/status")->payload, "online");
    EXPECT_EQ(subscriber.messagesOn("lab/window/reading").size(), 1u) << "Start sends nothing of its own";
    frame->BeginPublishing(nullptr);
}

}  // namespace
