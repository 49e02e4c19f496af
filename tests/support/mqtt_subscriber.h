// A real MQTT client for the tests: mosquitto_sub as a child that collects
// every message of a topic filter at QoS 1, each parsed from its JSON line;
// and mosquitto_pub and a one-shot mosquitto_sub for single messages.
#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "child_program.h"
#include "mqtt_broker.h"
#include "poll_until.h"

struct MqttMessage {
    std::string topic, payload;
    int qos = 0;
    bool retained = false;
};

// How a test's client reaches the broker.
struct MqttClientOptions {
    // Empty: anonymous. The password on the client's command line is the
    // test's own, not the program's.
    std::string user, password;
    // Set: through the broker's TLS listener, trusting only this CA.
    std::string caFile;
    // The name the client connects to and checks the server's certificate
    // against; empty for 127.0.0.1 in the clear and localhost with TLS.
    std::string host;
    // Set: a persistent session (clean session off) under this client id,
    // which gets the messages queued for it while it was away.
    std::string clientId;
};

// The arguments that make mosquitto_sub or mosquitto_pub connect to `broker`.
inline std::vector<std::string> mqttConnectionArguments(const MqttBroker& broker, const MqttClientOptions& options) {
    const bool tls = !options.caFile.empty();
    std::string host = options.host.empty() ? (tls ? "localhost" : "127.0.0.1") : options.host;
    std::vector<std::string> arguments = {"-h", host, "-p", std::to_string(tls ? broker.tlsPort() : broker.port())};
    if (tls) arguments.insert(arguments.end(), {"--cafile", options.caFile});
    if (!options.user.empty()) arguments.insert(arguments.end(), {"-u", options.user, "-P", options.password});
    if (!options.clientId.empty()) arguments.insert(arguments.end(), {"-c", "-i", options.clientId});
    return arguments;
}

// One line of mosquitto_sub -F %j; nothing if it is not such a line (invalid
// JSON, invalid UTF-8 in the payload).
inline std::optional<MqttMessage> parseMqttMessageLine(const std::string& line) {
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("topic") || !json["topic"].is_string())
        return std::nullopt;
    MqttMessage message;
    message.topic = json["topic"].get<std::string>();
    // An empty payload comes as null.
    if (json.contains("payload") && json["payload"].is_string()) message.payload = json["payload"].get<std::string>();
    message.qos = json.value("qos", -1);
    message.retained = json.value("retain", 0) != 0;
    return message;
}

class MqttSubscriber {
public:
    // Subscribes to `topicFilter` at QoS 1 at once; ready() waits until the
    // subscription holds.
    MqttSubscriber(const MqttBroker& broker, const std::string& topicFilter, const MqttClientOptions& options = {})
        : client_(launch(broker, topicFilter, options)) {}
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // True once the broker has granted the subscription; false if the client
    // ended (refused, TLS failure) or did not get there within `patience`.
    bool ready(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        bool granted = false;
        pollUntil(
            [&] {
                const std::string debug = client_.output();
                const size_t line = debug.find("\nSubscribed (mid: ");
                if (line != std::string::npos && debug.find('\n', line + 1) != std::string::npos) {
                    // The granted QoS ends the line; 128 is a refusal.
                    const std::string rest = debug.substr(line + 1, debug.find('\n', line + 1) - line - 1);
                    granted = rest.substr(rest.rfind(' ') + 1) != "128";
                    return true;
                }
                return !client_.running();
            },
            static_cast<int>(patience.count()));
        return granted && client_.running();
    }

    // Disconnects cleanly (SIGTERM); a persistent session stays on the
    // broker and collects what comes for it. The messages stay readable.
    bool stop() {
        client_.signal(SIGTERM);
        return client_.waitWithin(std::chrono::seconds(5)).has_value();
    }

    // Every message received so far, in order of arrival.
    std::vector<MqttMessage> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string output = client_.output();
        for (size_t end; (end = output.find('\n', parsed_)) != std::string::npos; parsed_ = end + 1) {
            const std::string line = output.substr(parsed_, end - parsed_);
            // The debug lines that show the subscription never start with a brace.
            if (line.empty() || line[0] != '{') continue;
            if (std::optional<MqttMessage> message = parseMqttMessageLine(line))
                messages_.push_back(*message);
            else
                malformed_.push_back(line);
        }
        return messages_;
    }

    // Message lines that could not be read (invalid UTF-8 in a payload makes
    // the line invalid JSON); a test that expects clean text checks it is empty.
    std::vector<std::string> malformedLines() {
        messages();
        std::lock_guard<std::mutex> lock(mutex_);
        return malformed_;
    }

    // The messages of one topic, in order of arrival.
    std::vector<MqttMessage> messagesOn(const std::string& topic) {
        std::vector<MqttMessage> on;
        for (const MqttMessage& m : messages())
            if (m.topic == topic) on.push_back(m);
        return on;
    }

    // True as soon as the messages so far satisfy `done`; false after `timeout`.
    bool waitFor(const std::function<bool(const std::vector<MqttMessage>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return pollUntil([&] { return done(messages()); }, static_cast<int>(timeout.count()));
    }

    // True as soon as at least `count` messages have come on `topic`.
    bool waitForCount(const std::string& topic, size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return pollUntil([&] { return messagesOn(topic).size() >= count; }, static_cast<int>(timeout.count()));
    }

    // What the client reported (a refusal, a TLS error) and its debug lines,
    // for failure messages.
    std::string log() const { return client_.errors() + client_.output(); }
    std::string errors() const { return client_.errors(); }

private:
    static ChildLaunch launch(const MqttBroker& broker, const std::string& topicFilter,
                              const MqttClientOptions& options) {
        // Line-buffered, or the debug line of the granted subscription would
        // wait in the pipe's buffer for the first message; -d prints it.
        std::vector<std::string> command = {"stdbuf", "-oL", "mosquitto_sub", "-d", "-q",
                                            "1",      "-t",  topicFilter,     "-F", "%j"};
        const std::vector<std::string> connection = mqttConnectionArguments(broker, options);
        command.insert(command.end(), connection.begin(), connection.end());
        return ChildLaunch{command, {}, 0, {}};
    }

    ChildProgram client_;
    std::mutex mutex_;
    size_t parsed_ = 0;
    std::vector<MqttMessage> messages_;
    std::vector<std::string> malformed_;
};

// Publishes one message with mosquitto_pub and waits for it to be
// acknowledged; true when it was. `problems` (when given) gets the client's
// report otherwise.
inline bool publishMqttMessage(const MqttBroker& broker, const std::string& topic, const std::string& payload,
                               int qos = 1, bool retained = false, const MqttClientOptions& options = {},
                               std::string* problems = nullptr) {
    std::vector<std::string> command = {"mosquitto_pub", "-q", std::to_string(qos), "-t", topic, "-m", payload};
    if (retained) command.push_back("-r");
    const std::vector<std::string> connection = mqttConnectionArguments(broker, options);
    command.insert(command.end(), connection.begin(), connection.end());
    ChildProgram client(ChildLaunch{command, {}, 0, {}});
    const bool published = client.waitWithin(std::chrono::seconds(10)) == 0;
    if (!published && problems) *problems += client.errors() + client.output();
    return published;
}

// The message the broker retains on `topic`; nothing if it retains none
// (or the broker cannot be reached: `problems` then says why).
inline std::optional<MqttMessage> retainedMessage(const MqttBroker& broker, const std::string& topic,
                                                  const MqttClientOptions& options = {},
                                                  std::string* problems = nullptr) {
    std::vector<std::string> command = {
        "mosquitto_sub", "-q", "1", "-t", topic, "--retained-only", "-C", "1", "-W", "3", "-F", "%j"};
    const std::vector<std::string> connection = mqttConnectionArguments(broker, options);
    command.insert(command.end(), connection.begin(), connection.end());
    ChildProgram client(ChildLaunch{command, {}, 0, {}});
    const std::optional<int> status = client.waitWithin(std::chrono::seconds(10));
    // 27 is the time-out of -W: nothing retained.
    if (status != 0 && status != 27 && problems) *problems += client.errors() + client.output();
    if (status != 0) return std::nullopt;
    std::string line = client.output();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return parseMqttMessageLine(line);
}
