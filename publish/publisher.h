// Publishes the readings to an MQTT broker. The tick hands each reading over
// and goes on; a thread of the publisher's own connects, reconnects and
// sends, so that neither the window nor the logger ever waits on the
// network. The messages wait in a bounded buffer until the broker takes them;
// when it fills up (the broker cannot be reached, or does not keep up) the
// oldest go first, and how many went is reported.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "alarm.h"
#include "publish_settings.h"
#include "reading.h"
#include "reading_message.h"

class Publisher;

enum class SamplingAtStart { running, stopped };

// "pegelblick: " and the line on standard error, as both programs report
// the publisher's lines.
void reportOnStandardError(const std::string& line);

class Publisher {
public:
    // One line for standard error, "MQTT: ..." without the program's name;
    // called on the publisher's thread once per change of the connection, and
    // with the count of messages dropped or never published.
    using Report = std::function<void(const std::string& line)>;

    // `sampling` says what the status topic says from the first connection:
    // "online", or "stopped" for a window that waits for its first Start.
    Publisher(const PublishSettings& settings, Report report, SamplingAtStart sampling = SamplingAtStart::running);
    // finish() with its default time limit, unless it was called.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Called by every tick. Costs a JSON text at the end of an interval and a
    // push under a lock; never waits on the network.
    void hand(const Reading& reading);

    // The window's Stop: the interval begun is sent at once, and the status
    // topic says "stopped" until samplingStarted() makes it "online" again.
    // The logger samples always and never calls them.
    void samplingStopped();
    void samplingStarted();

    // The window's quantity changed: the interval begun goes out at once,
    // later ones carry the new quantity, and Home Assistant is told.
    void setQuantity(const std::optional<Quantity>& quantity);

    // With settings().alarms the alarm state goes out retained on TOPIC/alarm:
    // normal from the start, then each change handed here, in order with the
    // readings, and again at each connection. The tick's thread calls it, as
    // hand(); never waits on the network. Ignored without alarms.
    void alarmChanged(const AlarmEvent& event);
    // The window's limits came (true: the state is normal from now on) or
    // went (false: the retained state and Home Assistant's binary sensor are
    // removed from the broker).
    void setAlarms(bool watched);

    // A clean end: the interval begun is sent, then whatever waits, then
    // "offline" on the status topic, and the connection is closed. Waits at
    // most `limit`; messages that could not go out by then are reported.
    void finish(std::chrono::milliseconds limit = std::chrono::seconds(3));

    // Whether the broker has the connection now (any thread).
    bool connected() const;
    // Messages the full buffer dropped since the start (any thread).
    unsigned long long messagesDropped() const;
    const PublishSettings& settings() const { return settings_; }

private:
    struct Core;
    void sendSummary();

    PublishSettings settings_;
    std::shared_ptr<Core> core_;
    std::thread thread_;
    IntervalSummary summary_;
    int ticksInSummary_ = 0;
    int ticksPerMessage_ = 1;
    std::chrono::system_clock::time_point lastReading_{};
    bool finished_ = false;
};
