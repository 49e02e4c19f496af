#include "publisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "system_trust_store.h"
#include "tick.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int KEEP_ALIVE_SECONDS = 30;
constexpr int QOS = 1;
constexpr auto FIRST_RETRY = std::chrono::seconds(1);
constexpr auto LAST_RETRY = std::chrono::seconds(60);
// How long one turn of the network loop may wait for the socket before it
// looks at the buffer again; a message waits at most this long.
constexpr int LOOP_WAIT_MS = 50;
// Messages handed to the library and not yet acknowledged by the broker; the
// rest stay in the bounded buffer.
constexpr int MOST_UNACKNOWLEDGED = 100;
constexpr const char* HOME_ASSISTANT_STATUS = "homeassistant/status";

struct Message {
    std::string topic, payload;
    bool retained = false;
};

std::once_flag libraryStarted;

// Why a connection could not be made or was lost, in the words a user of a
// broker knows.
std::string reasonOf(int result, int systemError) {
    switch (result) {
        case MOSQ_ERR_EAI:
            return "name lookup failed";
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_TLS_HANDSHAKE:
            return "TLS handshake failed";
        case MOSQ_ERR_CONN_LOST:
            return "connection closed";
        case MOSQ_ERR_KEEPALIVE:
            return "time-out: the broker stopped answering";
        case MOSQ_ERR_NO_CONN:
            return "not connected";
        case MOSQ_ERR_ERRNO:
            break;
        default:
            return mosquitto_strerror(result);
    }
#ifdef _WIN32
    // libmosquitto gives Windows' socket errors here: WSAECONNREFUSED, WSAETIMEDOUT.
    if (systemError == 10061) return "refused";
    if (systemError == 10060) return "time-out";
#endif
    if (systemError == ECONNREFUSED) return "refused";
    if (systemError == ETIMEDOUT) return "time-out";
    return std::strerror(systemError);
}

// The state limits begin with, before any reading is judged: normal.
AlarmEvent normalSince(std::chrono::system_clock::time_point time) {
    AlarmEvent event;
    event.time = time;
    return event;
}

constexpr const char* LOGIN_REFUSED = "the broker refused the login";

bool refusesLogin(int connackCode) {
    // 4: bad user name or password; 5: not authorised.
    return connackCode == 4 || connackCode == 5;
}

}  // namespace

// What the tick and the publisher's thread share, and the thread's own
// state. The thread holds it too, so that a thread still stuck in a name
// lookup at the end can be left behind safely.
struct Publisher::Core {
    PublishSettings settings;
    Report report;
    size_t capacity = 0;

    // Shared with the tick, under `mutex`.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Message> buffer;
    unsigned long long dropped = 0;  // not yet reported
    std::atomic<unsigned long long> droppedTotal{0};
    bool stopping = false;
    Clock::time_point deadline{};
    bool done = false;
    std::condition_variable doneChanged;

    std::atomic<bool> connected{false};

    // The thread's own.
    mosquitto* client = nullptr;
    bool socketOpen = false;
    bool connectCalled = false;  // it keeps host and port: later attempts reconnect
    bool everConnected = false;
    bool lossReported = false;  // a failure was reported since the last connection
    std::string refusal;        // the broker's CONNACK refusal, for the attempt under way
    bool loginRefused = false;  // the last attempt's refusal was of the login
    std::string tlsDetail;      // the TLS library's last complaint
    std::chrono::seconds retryAfter = FIRST_RETRY;
    Clock::time_point nextAttempt{};
    int unacknowledged = 0;
    int offlineMessage = -1;  // the message id of the last "offline", once sent
    std::string statusSent;   // as the broker has it from this connection; empty: not yet

    std::string statusTopic() const { return settings.topic + "/status"; }
    std::string alarmTopic() const { return settings.topic + "/alarm"; }

    // What the status should say now: "online", or "stopped" while the window's sampling is stopped.
    std::string status = "online";  // under `mutex`
    // A quantity the window changed to, not yet taken by the thread; under `mutex`.
    std::optional<std::optional<Quantity>> newQuantity;
    // The newest alarm message's payload, sent again at each connection;
    // empty without alarms. Under `mutex`.
    std::string alarmNow;
    // Alarms the window turned on or off, not yet taken by the thread; under `mutex`.
    std::optional<bool> newAlarms;

    // Into the buffer, the oldest dropped when it is full; `mutex` held.
    void push(Message message) {
        buffer.push_back(std::move(message));
        while (buffer.size() > capacity) {
            buffer.pop_front();
            ++dropped;
            ++droppedTotal;
        }
    }

    // Takes alarms the window turned on or off into the thread's settings;
    // whether they went away.
    bool takeNewAlarms() {
        std::optional<bool> changed;
        {
            std::lock_guard<std::mutex> lock(mutex);
            changed.swap(newAlarms);
        }
        if (!changed) return false;
        const bool removed = settings.alarms && !*changed;
        settings.alarms = *changed;
        return removed;
    }

    // Home Assistant learns that the alarms came (their binary sensor) or went (an empty config).
    void announceNewAlarms() {
        const bool had = settings.alarms;
        const bool removed = takeNewAlarms();
        if (!settings.haDiscovery) return;
        if (settings.alarms && !had)
            publish({alarmDiscoveryTopic(settings), alarmDiscoveryConfig(settings), true});
        else if (removed)
            publish({alarmDiscoveryTopic(settings), "", true});
    }

    // The alarm state again on a new connection (a broker restarted without
    // its retained messages has lost it), unless a change waits in the
    // buffer: the newest of those is the state now, and goes out in order.
    void republishAlarm() {
        std::string payload;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const std::string topic = alarmTopic();
            if (alarmNow.empty() ||
                std::any_of(buffer.begin(), buffer.end(), [&](const Message& m) { return m.topic == topic; }))
                return;
            payload = alarmNow;
        }
        publish({alarmTopic(), payload, true});
    }

    // Takes a quantity the window changed to into the thread's settings;
    // whether one was taken, and whether the one before went away with it.
    bool takeNewQuantity(bool& removed) {
        std::optional<std::optional<Quantity>> changed;
        {
            std::lock_guard<std::mutex> lock(mutex);
            changed.swap(newQuantity);
        }
        if (!changed) return false;
        removed = settings.quantity.has_value() && !changed->has_value();
        settings.quantity = *changed;
        return true;
    }

    // Home Assistant learns of a changed quantity: its sensor anew, or, an
    // empty retained config, that it is gone.
    void announceNewQuantity() {
        bool removed = false;
        if (!takeNewQuantity(removed) || !settings.haDiscovery) return;
        if (settings.quantity)
            publish({quantityDiscoveryTopic(settings), quantityDiscoveryConfig(settings), true});
        else if (removed)
            publish({quantityDiscoveryTopic(settings), "", true});
    }

    std::string wantedStatus() {
        std::lock_guard<std::mutex> lock(mutex);
        return status;
    }

    void publishStatus() {
        const std::string wanted = wantedStatus();
        if (wanted == statusSent) return;
        if (publish({statusTopic(), wanted, true})) statusSent = wanted;
    }

    void say(const std::string& line) {
        if (report) report("MQTT: " + line);
    }

    void reportDropped() {
        unsigned long long count;
        {
            std::lock_guard<std::mutex> lock(mutex);
            count = dropped;
            dropped = 0;
        }
        if (count > 0)
            say(std::to_string(count) + " messages dropped while the broker could not be reached (buffer full)");
    }

    bool publish(const Message& message) {
        int id = 0;
        if (mosquitto_publish(client, &id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                              message.payload.data(), QOS, message.retained) != MOSQ_ERR_SUCCESS)
            return false;
        ++unacknowledged;
        return true;
    }

    void announce() {
        if (!settings.haDiscovery) return;
        publish({discoveryTopic(settings), discoveryConfig(settings), true});
        if (settings.quantity) publish({quantityDiscoveryTopic(settings), quantityDiscoveryConfig(settings), true});
        if (settings.alarms) publish({alarmDiscoveryTopic(settings), alarmDiscoveryConfig(settings), true});
    }

    void onConnect(int code) {
        if (code != 0) {
            loginRefused = refusesLogin(code);
            if (!loginRefused)
                refusal = std::string("refused by the broker: ") + mosquitto_connack_string(code);
            else if (!settings.user.empty() && settings.password.empty())
                refusal = std::string(PUBLISH_PASSWORD_VARIABLE) + " is not set, and " + LOGIN_REFUSED;
            else
                refusal = LOGIN_REFUSED;
            return;
        }
        loginRefused = false;
        connected = true;
        retryAfter = FIRST_RETRY;
        say(std::string(everConnected ? "connected again to " : "connected to ") + brokerAddress(settings));
        everConnected = true;
        lossReported = false;
        statusSent.clear();
        publishStatus();
        bool removed = false;
        takeNewQuantity(removed);
        if (removed && settings.haDiscovery) publish({quantityDiscoveryTopic(settings), "", true});
        if (takeNewAlarms() && settings.haDiscovery) publish({alarmDiscoveryTopic(settings), "", true});
        republishAlarm();
        if (settings.haDiscovery) {
            mosquitto_subscribe(client, nullptr, HOME_ASSISTANT_STATUS, QOS);
            announce();
        }
        reportDropped();
    }

    void onMessage(const mosquitto_message* message) {
        // Home Assistant says "online" after it started: the sensor is announced again.
        const std::string payload(static_cast<const char*>(message->payload),
                                  static_cast<size_t>(std::max(message->payloadlen, 0)));
        if (std::strcmp(message->topic, HOME_ASSISTANT_STATUS) == 0 && payload == "online") announce();
    }

    // The attempt or the connection ended with `reason`.
    void failed(const std::string& reason) {
        const bool wasConnected = connected.exchange(false);
        socketOpen = false;
        if (!lossReported) {
            if (wasConnected)
                say("connection lost (" + reason + "), reconnecting");
            else
                say("cannot connect to " + brokerAddress(settings) + " (" + reason + "), retrying");
            lossReported = true;
        }
        nextAttempt = Clock::now() + retryAfter;
        retryAfter = std::min(retryAfter * 2, std::chrono::seconds(LAST_RETRY));
    }

    std::string failureReason(int result, int systemError) {
        if (!refusal.empty()) return refusal;
        loginRefused = false;
        std::string reason = reasonOf(result, systemError);
        if ((result == MOSQ_ERR_TLS || result == MOSQ_ERR_TLS_HANDSHAKE) && !tlsDetail.empty())
            reason += ": " + tlsDetail;
        return reason;
    }

    void attempt() {
        refusal.clear();
        tlsDetail.clear();
        errno = 0;
        const int result = connectCalled
                               ? mosquitto_reconnect(client)
                               : mosquitto_connect(client, settings.host.c_str(), settings.port, KEEP_ALIVE_SECONDS);
        connectCalled = true;
        if (result == MOSQ_ERR_SUCCESS)
            socketOpen = true;
        else
            failed(failureReason(result, errno));
    }

    // Moves what waits in the buffer to the library, as far as the broker keeps up.
    void handOver() {
        while (connected && unacknowledged < MOST_UNACKNOWLEDGED) {
            std::unique_lock<std::mutex> lock(mutex);
            if (buffer.empty()) break;
            Message message = std::move(buffer.front());
            buffer.pop_front();
            lock.unlock();
            if (!publish(message)) {
                // The library could not take it (the connection just went): it waits again, first in line.
                lock.lock();
                buffer.push_front(std::move(message));
                break;
            }
        }
        // A change of the status, the quantity or the alarms, after the messages of before it.
        if (connected) publishStatus();
        if (connected) announceNewQuantity();
        if (connected) announceNewAlarms();
        // Dropped while connected too, when the broker could not keep up.
        if (connected) reportDropped();
    }

    bool setUp() {
        std::call_once(libraryStarted, [] { mosquitto_lib_init(); });
        // A persistent session: what the broker holds for this id survives a reconnect.
        client = mosquitto_new(settings.id.c_str(), false, this);
        if (!client) return false;
        mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        if (!settings.user.empty())
            mosquitto_username_pw_set(client, settings.user.c_str(),
                                      settings.password.empty() ? nullptr : settings.password.c_str());
        mosquitto_will_set(client, statusTopic().c_str(), 7, "offline", QOS, true);
        if (settings.tls) {
            // The broker's certificate and its name are always checked.
            const std::string systemStore = settings.caFile.empty() ? systemTrustStoreFile() : std::string();
            const std::string& caFile = settings.caFile.empty() ? systemStore : settings.caFile;
            if (caFile.empty()) mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            if (mosquitto_tls_set(client, caFile.empty() ? nullptr : caFile.c_str(), nullptr, nullptr, nullptr,
                                  nullptr) != MOSQ_ERR_SUCCESS &&
                !caFile.empty())
                return false;
            mosquitto_tls_opts_set(client, 1, nullptr, nullptr);
            mosquitto_tls_insecure_set(client, false);
        }
        mosquitto_connect_callback_set(
            client, [](mosquitto*, void* core, int code) { static_cast<Core*>(core)->onConnect(code); });
        mosquitto_publish_callback_set(client, [](mosquitto*, void* object, int id) {
            Core* core = static_cast<Core*>(object);
            if (core->unacknowledged > 0) --core->unacknowledged;
            if (id == core->offlineMessage) core->offlineMessage = -2;  // acknowledged
        });
        mosquitto_message_callback_set(client, [](mosquitto*, void* core, const mosquitto_message* message) {
            static_cast<Core*>(core)->onMessage(message);
        });
        mosquitto_log_callback_set(client, [](mosquitto*, void* core, int, const char* text) {
            // The TLS library's complaint names what failed (an unknown CA, a wrong host name).
            if (std::strncmp(text, "OpenSSL Error", 13) == 0) {
                const char* detail = std::strrchr(text, ':');
                static_cast<Core*>(core)->tlsDetail = detail ? detail + 1 : text;
            }
        });
        return true;
    }

    bool stopRequested() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void run() {
        if (!setUp()) {
            say("cannot set up the connection to " + brokerAddress(settings));
            finishWithoutBroker();
            return;
        }
        while (!stopRequested()) {
            if (!socketOpen) {
                if (Clock::now() >= nextAttempt) {
                    attempt();
                } else {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait_until(lock, nextAttempt, [this] { return stopping; });
                }
                continue;
            }
            const int result = mosquitto_loop(client, LOOP_WAIT_MS, 1);
            if (result != MOSQ_ERR_SUCCESS || !refusal.empty()) {
                const int systemError = errno;
                if (!refusal.empty()) mosquitto_disconnect(client);
                failed(failureReason(result, systemError));
                continue;
            }
            handOver();
        }
        endCleanly();
    }

    // Sends what waits and "offline", then disconnects, all before the deadline.
    void endCleanly() {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(mutex);
            until = deadline;
        }
        if (connected) {
            while (Clock::now() < until && connected) {
                handOver();
                bool empty;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    empty = buffer.empty();
                }
                if (empty && unacknowledged == 0) break;
                if (mosquitto_loop(client, LOOP_WAIT_MS, 1) != MOSQ_ERR_SUCCESS) connected = false;
            }
            if (connected) {
                // A clean disconnect makes the broker forget the will: say it ourselves.
                int id = 0;
                if (mosquitto_publish(client, &id, statusTopic().c_str(), 7, "offline", QOS, true) == MOSQ_ERR_SUCCESS)
                    offlineMessage = id;
                while (Clock::now() < until && offlineMessage >= 0 &&
                       mosquitto_loop(client, LOOP_WAIT_MS, 1) == MOSQ_ERR_SUCCESS) {
                }
                mosquitto_disconnect(client);
                mosquitto_loop(client, LOOP_WAIT_MS, 1);
            }
            connected = false;
        }
        finishWithoutBroker();
    }

    void finishWithoutBroker() {
        unsigned long long lost;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lost = dropped + buffer.size();
            dropped = 0;
            buffer.clear();
        }
        if (lost > 0)
            say(std::to_string(lost) + " messages were never published: " +
                (loginRefused ? LOGIN_REFUSED : "the broker could not be reached"));
        if (client) mosquitto_destroy(client);
        client = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
};

Publisher::Publisher(const PublishSettings& settings, Report report, SamplingAtStart sampling) : settings_(settings) {
    core_ = std::make_shared<Core>();
    // Before the thread starts: the first status goes out with the connection, and is never taken back.
    if (sampling == SamplingAtStart::stopped) core_->status = "stopped";
    core_->settings = settings;
    core_->report = std::move(report);
    // Each interval: the reading, the volts, and the value of a quantity.
    const double messagesAnInterval = settings.quantity ? 3 : 2;
    const double messagesAnHour =
        messagesAnInterval * 3600 / std::max(settings.intervalSeconds, PUBLISH_INTERVAL_MINIMUM);
    core_->capacity = settings.bufferCapacity > 0 ? settings.bufferCapacity
                                                  : static_cast<size_t>(std::max(7200.0, std::ceil(messagesAnHour)));
    summary_ = IntervalSummary(settings.quantity);
    ticksPerMessage_ = std::max(1, static_cast<int>(std::lround(settings.intervalSeconds * 1000 / SAMPLING_PERIOD_MS)));
    // The state before the first reading is judged.
    if (settings.alarms) alarmChanged(normalSince(std::chrono::system_clock::now()));
    thread_ = std::thread([core = core_] { core->run(); });
}

Publisher::~Publisher() {
    if (!finished_) finish();
}

void Publisher::hand(const Reading& reading) {
    // A pause in sampling (the window's Stop) closes the interval begun before it.
    const auto period = std::chrono::milliseconds(SAMPLING_PERIOD_MS) * (ticksPerMessage_ + 1);
    if (!summary_.empty() && reading.time - lastReading_ > period) sendSummary();
    lastReading_ = reading.time;
    summary_.add(reading);
    if (++ticksInSummary_ >= ticksPerMessage_) sendSummary();
}

void Publisher::samplingStopped() {
    sendSummary();
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->status = "stopped";
}

void Publisher::setQuantity(const std::optional<Quantity>& quantity) {
    // The interval begun goes out in the quantity it was begun in.
    sendSummary();
    summary_ = IntervalSummary(quantity);
    settings_.quantity = quantity;
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->newQuantity = quantity;
}

void Publisher::alarmChanged(const AlarmEvent& event) {
    if (!settings_.alarms) return;
    Message message{settings_.topic + "/alarm", alarmJson(event, settings_.quantity), true};
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->alarmNow = message.payload;
    core_->push(std::move(message));
}

void Publisher::setAlarms(bool watched) {
    if (watched == settings_.alarms) return;
    if (watched) {
        settings_.alarms = true;
        alarmChanged(normalSince(std::chrono::system_clock::now()));
    } else {
        settings_.alarms = false;
        // An empty retained message takes the state off the broker.
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->alarmNow.clear();
        core_->push({settings_.topic + "/alarm", "", true});
    }
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->newAlarms = watched;
}

void Publisher::samplingStarted() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->status = "online";
}

void Publisher::sendSummary() {
    if (summary_.empty()) return;
    Message reading{settings_.topic + "/reading", summary_.readingJson(), false};
    const std::optional<std::string> volts = summary_.voltsText();
    const std::optional<std::string> value = summary_.valueText();
    summary_.clear();
    ticksInSummary_ = 0;
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->push(std::move(reading));
    if (volts) core_->push({settings_.topic + "/volts", *volts, false});
    if (value) core_->push({settings_.topic + "/value", *value, false});
}

void Publisher::finish(std::chrono::milliseconds limit) {
    if (finished_) return;
    finished_ = true;
    sendSummary();
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->stopping = true;
    core_->deadline = Clock::now() + limit;
    core_->wake.notify_all();
    // A thread stuck in a name lookup or a connect is left behind: it holds
    // its own share of the state, and the program ends anyway.
    const bool done =
        core_->doneChanged.wait_until(lock, core_->deadline + std::chrono::seconds(1), [this] { return core_->done; });
    lock.unlock();
    // Joined when it is done, so that it has ended, its TLS library's state
    // of the thread freed, before the program does.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

bool Publisher::connected() const {
    return core_->connected;
}

unsigned long long Publisher::messagesDropped() const {
    return core_->droppedTotal;
}
