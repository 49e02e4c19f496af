// A real MQTT broker for one test: Debian's mosquitto as a child, with a
// configuration written into a folder of its own, listening on free ports of
// 127.0.0.1 only. It can be stopped, killed and started again on the same
// ports with the same configuration and, when asked for, the same persisted
// sessions and retained messages.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_program.h"
#include "loopback_ports.h"
#include "poll_until.h"
#include "temporary_folder.h"

struct MqttUser {
    std::string name, password;
};

// The files of a TLS listener, in PEM.
struct MqttTlsFiles {
    std::string caFile, certFile, keyFile;
};

struct MqttBrokerOptions {
    // Sessions, their queued messages and retained messages kept on disk,
    // saved after every change, so that they outlive a SIGKILL.
    bool persistence = false;
    // With users, only they get in (password file, no anonymous clients).
    std::vector<MqttUser> users;
    // A second listener with TLS, on tlsPort().
    std::optional<MqttTlsFiles> tls;
};

class MqttBroker {
public:
    // Starts the broker and waits until it accepts connections; ready() tells
    // whether it does, log() why not.
    explicit MqttBroker(MqttBrokerOptions options = {}) : options_(std::move(options)), folder_("mqtt-broker") {
        if (folder_.path().empty() || !writePasswordFile()) return;
        // The kernel's free ports may be taken by someone else before the
        // broker binds them; then it ends at once and new ones are tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::vector<int> ports = freeLoopbackPorts(2);
            if (ports.size() != 2) return;
            port_ = ports[0];
            tlsPort_ = options_.tls ? ports[1] : 0;
            if (!writeConfiguration()) return;
            if (start() || currentLog().find("Address already in use") == std::string::npos) return;
        }
    }
    ~MqttBroker() { stop(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    int port() const { return port_; }
    // The TLS listener's port; 0 without TLS.
    int tlsPort() const { return tlsPort_; }
    const std::string& folder() const { return folder_.path(); }

    // True once the broker runs and accepts connections on all its ports;
    // false if it ended or did not get there within `patience`.
    bool ready(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        bool up = false;
        pollUntil(
            [&] {
                if (!broker_ || !broker_->running()) return true;
                up = currentLog().find(" running") != std::string::npos && acceptsConnections(port_) &&
                     (!tlsPort_ || acceptsConnections(tlsPort_));
                return up;
            },
            static_cast<int>(patience.count()));
        return up && broker_->running();
    }

    // Ends the broker as a service manager would (SIGTERM), which lets it
    // save its persistence; true once it has ended.
    bool stop() { return end(SIGTERM); }
    // Ends the broker as a crash would (SIGKILL): only what it saved before survives.
    bool kill() { return end(SIGKILL); }

    // True once the broker has saved its persistence with everything it
    // acknowledged before this call. Mosquitto acknowledges a message first
    // and saves it a moment later, so a SIGKILL in between loses it; a test
    // that means to crash the broker without that loss waits for this. A
    // retained marker on a topic of its own, which no "#" subscription sees,
    // shows in the log when the broker got that far.
    bool savedEverything(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        if (!options_.persistence || !broker_ || !broker_->running()) return false;
        const std::string topic = "$fixture/saved/" + std::to_string(++saves_);
        std::vector<std::string> command = {"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(port_)};
        command.insert(command.end(), {"-q", "1", "-r", "-t", topic, "-m", "saved"});
        if (!options_.users.empty())
            command.insert(command.end(), {"-u", options_.users[0].name, "-P", options_.users[0].password});
        ChildProgram client(ChildLaunch{command, {}, 0, {}});
        if (client.waitWithin(patience) != 0) return false;
        // The broker handles one packet after the other: a save logged after
        // the marker came in holds everything that came in before it.
        return pollUntil(
            [&] {
                const std::string log = currentLog();
                const size_t received = log.find("'" + topic + "'");
                return received != std::string::npos &&
                       log.find("Saving in-memory database", received) != std::string::npos;
            },
            static_cast<int>(patience.count()));
    }

    // Starts the broker again, stopping it first if it still runs, on the
    // same ports with the same configuration and persistence folder; true
    // once it accepts connections.
    bool restart() {
        stop();
        return start();
    }

    // What the broker wrote, across all its runs, for failure messages.
    std::string log() const { return earlierLogs_ + currentLog(); }

    // The configuration the broker runs with, for failure messages.
    std::string configuration() const { return configuration_; }

private:
    std::string currentLog() const { return broker_ ? broker_->errors() + broker_->output() : std::string(); }

    bool start() {
        if (broker_) earlierLogs_ += currentLog() + "--- started again ---\n";
        broker_ = std::make_unique<ChildProgram>(ChildLaunch{{"mosquitto", "-c", configurationFile()}, {}, 0, {}});
        return ready();
    }

    bool end(int signalNumber) {
        if (!broker_ || !broker_->started()) return false;
        broker_->signal(signalNumber);
        return broker_->waitWithin(std::chrono::seconds(10)).has_value();
    }

    std::string configurationFile() const { return folder_.path() + "/mosquitto.conf"; }
    std::string passwordFile() const { return folder_.path() + "/passwords"; }

    bool writePasswordFile() {
        bool first = true;
        for (const MqttUser& user : options_.users) {
            std::vector<std::string> command = {"mosquitto_passwd", "-b"};
            if (first) command.push_back("-c");
            command.insert(command.end(), {passwordFile(), user.name, user.password});
            ChildProgram tool(ChildLaunch{command, {}, 0, {}});
            if (tool.waitWithin(std::chrono::seconds(10)) != 0) {
                earlierLogs_ += "mosquitto_passwd failed: " + tool.errors() + tool.output();
                return false;
            }
            first = false;
        }
        return true;
    }

    bool writeConfiguration() {
        std::string text = "listener " + std::to_string(port_) + " 127.0.0.1\n";
        // Every packet in the log: what the broker received, acknowledged and saved, and when.
        text += "log_dest stderr\nlog_type all\nlog_timestamp_format %H:%M:%S\n";
        if (options_.users.empty()) {
            text += "allow_anonymous true\n";
        } else {
            text += "allow_anonymous false\npassword_file " + passwordFile() + "\n";
        }
        if (options_.persistence) {
            // Saved after every change (a publish, a subscription, a queued
            // message), not once in a while: a SIGKILL loses at most what
            // came in during the last few milliseconds.
            text += "persistence true\npersistence_location " + folder_.path() + "/\n";
            text += "autosave_on_changes true\nautosave_interval 1\n";
        } else {
            text += "persistence false\n";
        }
        // Started as root, mosquitto 2 changes to the user named here (by
        // default "mosquitto", who cannot read this folder); as anyone else
        // it ignores the line.
        if (const passwd* me = getpwuid(geteuid())) text += std::string("user ") + me->pw_name + "\n";
        if (options_.tls) {
            text += "listener " + std::to_string(tlsPort_) + " 127.0.0.1\n";
            text += "cafile " + options_.tls->caFile + "\n";
            text += "certfile " + options_.tls->certFile + "\n";
            text += "keyfile " + options_.tls->keyFile + "\n";
        }
        configuration_ = text;
        std::ofstream file(configurationFile(), std::ios::trunc);
        file << text;
        file.close();
        return !file.fail();
    }

    MqttBrokerOptions options_;
    TemporaryFolder folder_;
    int port_ = 0, tlsPort_ = 0;
    std::string configuration_;
    int saves_ = 0;
    std::unique_ptr<ChildProgram> broker_;
    std::string earlierLogs_;
};
