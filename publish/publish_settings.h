// What the publishing switches ask for: where the readings go (an MQTT
// broker and a topic prefix), how often, and whether Home Assistant is told
// about the sensor. Both programs take the same switches.
#pragma once

#include <optional>
#include <string>

#include "quantity.h"

constexpr const char* PUBLISH_PASSWORD_VARIABLE = "PEGELBLICK_MQTT_PASSWORD";
constexpr double PUBLISH_INTERVAL_DEFAULT = 1.0;
constexpr double PUBLISH_INTERVAL_MINIMUM = 0.1;
// A day: longer intervals make no sense for a live value, and the count of
// ticks in one must stay a small number.
constexpr double PUBLISH_INTERVAL_MAXIMUM = 86400;
// The longest --publish-id: client ids and Home Assistant ids stay short.
constexpr size_t PUBLISH_ID_LONGEST = 64;

struct PublishSettings {
    bool tls = false;  // mqtts://
    std::string user;  // empty: none
    std::string host;  // a name or an address, IPv6 without its brackets
    int port = 0;
    std::string topic;                                  // the prefix, without a trailing '/'
    std::string password;                               // from the environment, never from the command line
    std::string caFile;                                 // empty: the system's trust store
    double intervalSeconds = PUBLISH_INTERVAL_DEFAULT;  // a whole number of ticks (0.1 s)
    // The client id and the Home Assistant ids: --publish-id, or made of the
    // program, the machine, the broker's host and the topic.
    std::string id;
    std::string machine;  // the machine's host name, which names the Home Assistant device
    bool haDiscovery = false;
    // What the readings mean, published beside the volts; none: volts only.
    std::optional<Quantity> quantity;
    // Whether limits are configured: the alarm state goes out on TOPIC/alarm,
    // and Home Assistant gets a binary sensor for it.
    bool alarms = false;
    // How many messages wait while the broker cannot be reached; the oldest
    // go first. 0: at least an hour's worth at the interval.
    size_t bufferCapacity = 0;
};

// The switches as the command line gave them; nullopt where absent.
struct PublishSwitches {
    std::optional<std::string> url, caFile, interval, id;
    bool haDiscovery = false;
};

// Who publishes: the program ("window" or "logger") and the machine's host
// name (machineName()). Two publishers on one topic differ in one of them,
// or in --publish-id, and so never share a session.
struct PublisherOrigin {
    std::string program;
    std::string machine;
};

// Checks the switches and fills settings, the password taken from the
// environment value given (nullptr: not set). Returns an empty string, or
// one line naming the fault ("--publish: ..."), without the program's name.
std::string publishSettingsFrom(const PublishSwitches& switches, const PublisherOrigin& origin, const char* password,
                                PublishSettings& settings);

// "HOST:PORT", an IPv6 address in brackets: for the program's messages.
std::string brokerAddress(const PublishSettings& settings);

// The same short hex digest for the same host and topic, whatever the port
// or the scheme: the default id is made of it, so that a restarted program
// takes up its session and its sensor again.
std::string publisherDigest(const PublishSettings& settings);

// The id without --publish-id: "pegelblick-PROGRAM-MACHINE-DIGEST", the
// machine's name cut to letters, digits and '-'. No random or process part:
// the next run must find the same session.
std::string defaultPublisherId(const PublishSettings& settings, const PublisherOrigin& origin);
