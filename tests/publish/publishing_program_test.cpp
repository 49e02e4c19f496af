// pegelblick-logger publishing to a real broker (Debian's mosquitto, started
// by the test on loopback) against the simulated board: what a subscriber
// gets, the status a broker keeps, an outage, passwords and TLS.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_file.h"
#include "child_program.h"
#include "csv_reader.h"
#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "poll_until.h"
#include "reading_series.h"
#include "temporary_folder.h"
#include "test_certificates.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The logger adds the last part itself: /reading, /volts, /value, /alarm and /status. Two levels
// show that a topic with a slash in it works.
const std::string TOPIC = "lab/bench3";
// The program reads its password from this variable, and logger() keeps a value from the tester's
// own environment out of the runs.
const char* const PUBLISH_PASSWORD = "PEGELBLICK_MQTT_PASSWORD";

// The search goes on one character after each hit, so overlapping hits count too: "aa" is in "aaa"
// twice. The part must not be empty.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// rfind with position 0 looks at the beginning of the line alone, so the text further along a line
// is not counted.
size_t linesStartingWith(const std::string& text, const std::string& start) {
    const std::vector<std::string> lines = linesOf(text);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// The machine's name as the system gives it, which names the Home Assistant device.
std::string hostName() {
    // The array is zeroed and its last byte withheld from the call, so the name ends with a zero
    // even when it was cut short.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Whether the host name goes into an id as it is (letters, digits, '-', at most 32).
bool plainHostName() {
    // The cast is needed because isalnum is undefined for negative values, which a plain char with
    // a byte above 127 can have. A host name that fails here is changed on its way into the id, so
    // the test then checks the fixed part alone.
    const std::string name = hostName();
    return name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
           });
}

// Keeps the order of arrival, so neighbours in the result are neighbours in the series. Messages
// on the other topics are skipped before parsing, since the status is plain text and would make
// json::parse throw.
std::vector<json> readingsOf(const std::vector<MqttMessage>& messages) {
    std::vector<json> readings;
    for (const MqttMessage& m : messages)
        if (m.topic == TOPIC + "/reading") readings.push_back(json::parse(m.payload));
    return readings;
}

// GoogleTest builds a new fixture for each test, so the folder and the board file are never shared
// between tests. A test starts its own broker, launches the program through logger(), changes the
// board with plug() and judges by what a subscriber received.
class PublishingProgramTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths
    // under an empty folder name.
    void SetUp() override { ASSERT_FALSE(temporary.path().empty()) << "no temporary folder"; }

    // The states used here are "0" for no board, "1 1023" for a board that gives this raw value
    // and "1 -110" for a board whose reads fail. Without a call the board gives 512. A running
    // program picks up the change.
    void plug(const std::string& state) { board.plug(state); }

    // Puts together the command line and the environment of one run. Entries given by the test win
    // over the defaults by name, so a test can use another board file or set the password and keep
    // the rest.
    ChildLaunch logger(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        ChildLaunch launch;
        launch.command = {PEGELBLICK_LOGGER};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        // What the test gives takes the place of these defaults of the same name.
        for (std::string entry : {"SIM_BOARD_FILE=" + board.path(), std::string("DISPLAY"),
                                  std::string("WAYLAND_DISPLAY"), std::string(PUBLISH_PASSWORD)}) {
            // An entry without '=' is a name alone: find gives npos, and substr up to npos returns
            // the whole entry. The password is such an entry, and a run that leaves it so reports
            // the variable as not set.
            const std::string name = entry.substr(0, entry.find('='));
            // Names are compared up to the '=', not whole entries, because the values differ by
            // intention.
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& e) { return e.substr(0, e.find('=')) == name; }))
                launch.environment.push_back(entry);
        }
        launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
        return launch;
    }

    static std::string url(const MqttBroker& broker, const std::string& user = "") {
        return "--publish=mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(broker.port()) +
               "/" + TOPIC;
    }

    // The line break at the end makes a search for it match the complete line, so a line that goes
    // on after the port is not taken for it.
    static std::string connected(const MqttBroker& broker) {
        return "pegelblick: MQTT: connected to 127.0.0.1:" + std::to_string(broker.port()) + "\n";
    }

    // Asks the broker what it retains, so it gives the status a newcomer would see and not the
    // history. Nothing is returned if no status is kept, which is unequal to any expected text.
    static std::optional<std::string> status(const MqttBroker& broker) {
        const std::optional<MqttMessage> retained = retainedMessage(broker, TOPIC + "/status");
        if (!retained) return std::nullopt;
        EXPECT_TRUE(retained->retained);
        return retained->payload;
    }

    // Declared before the board, whose path is made from it: members are initialised in the order
    // of their declaration.
    TemporaryFolder temporary{"publishing-program-test"};
    BoardFile board{temporary.path() + "/board"};
};

// The board is taken through good reads, failed reads, no board and good reads again. Each step
// waits for an interval that lies wholly in the new state, so the messages collected hold at least
// one pure interval of each, and the checks after the end can rely on finding it.
TEST_F(PublishingProgramTest, ReadingsArriveAtTheIntervalWithTheBoardsValuesStatesAndStatistics) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, TOPIC + "/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    // Half a second is five ticks, so a full interval of good reads has a count of 5.
    ChildProgram program(logger({url(broker), "--publish-interval=0.5"}));

    ASSERT_TRUE(subscriber.waitFor([](auto& m) { return readingsOf(m).size() >= 3; })) << program.errors();
    EXPECT_EQ(status(broker), "online");
    plug("1 -110");
    // The state is that of the newest tick, while the count is of the good reads. A count of 0
    // therefore means that no good tick from before the change is left in the interval.
    ASSERT_TRUE(subscriber.waitFor([](auto& m) {
        const auto r = readingsOf(m);
        return !r.empty() && r.back()["state"] == "read-error" && r.back()["count"] == 0;
    })) << program.errors();
    plug("0");
    ASSERT_TRUE(subscriber.waitFor([](auto& m) {
        const auto r = readingsOf(m);
        return !r.empty() && r.back()["state"] == "no-board" && r.back()["count"] == 0;
    })) << program.errors();
    plug("1 1023");
    // Raw 1023 could be the newest tick of a mixed interval. With a count of 5 all ticks were
    // good, so the minimum, maximum and mean come from this value too.
    ASSERT_TRUE(subscriber.waitFor([](auto& m) {
        const auto r = readingsOf(m);
        return !r.empty() && r.back()["raw"] == 1023 && r.back()["count"] == 5;
    })) << program.errors();
    // SIGTERM asks for an orderly end. The exit code 0 shows that the program finished by itself
    // and was not cut down by the signal.
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(10s), 0) << program.errors();

    const std::vector<MqttMessage> messages = subscriber.messages();
    const std::vector<json> readings = readingsOf(messages);
    std::vector<std::string> volts;
    for (const MqttMessage& m : messages) {
        if (m.topic == TOPIC + "/volts") volts.push_back(m.payload);
        // Readings and volts must come with QoS 1, at least once. The status is left out of this
        // check.
        if (m.topic != TOPIC + "/status") {
            EXPECT_EQ(m.qos, 1) << m.topic;
        }
    }
    const json first = readings.front();
    EXPECT_EQ(first["state"], "ok");
    EXPECT_EQ(first["raw"], 512);
    // 512 of 1023 at 3.6 V is 1.80176 V, published with three decimals.
    EXPECT_EQ(first["volts"], 1.802);
    EXPECT_EQ(first["min"], 1.802);
    EXPECT_EQ(first["max"], 1.802);
    EXPECT_EQ(first["mean"], 1.802);
    EXPECT_EQ(first["count"], 5) << "0.5 s of ticks";
    EXPECT_EQ(volts.front(), "1.802");
    // The result can be used unchecked, as the waits above have already seen such a reading. It
    // may be a mixed interval with good ticks before the failure, and even then the raw value and
    // the volts must be null.
    const json errorReading =
        *std::find_if(readings.begin(), readings.end(), [](const json& r) { return r["state"] == "read-error"; });
    EXPECT_TRUE(errorReading["raw"].is_null() && errorReading["volts"].is_null()) << errorReading;
    // The count of 0 is part of the search here because an interval with good ticks before the
    // board was pulled would still have statistics.
    const json noBoard = *std::find_if(readings.begin(), readings.end(),
                                       [](const json& r) { return r["state"] == "no-board" && r["count"] == 0; });
    EXPECT_TRUE(noBoard["min"].is_null() && noBoard["max"].is_null() && noBoard["mean"].is_null()) << noBoard;
    EXPECT_EQ(readings.back()["volts"], 3.6);
    // The bare message is text with its three decimals kept, while the same value in the JSON is
    // the number 3.6.
    EXPECT_EQ(volts.back(), "3.600");
    // A volts message for each reading whose newest is ok, and no other.
    const size_t okReadings =
        std::count_if(readings.begin(), readings.end(), [](const json& r) { return r["state"] == "ok"; });
    EXPECT_EQ(volts.size(), okReadings);
    // One every half second by the readings' own times, none twice; the
    // interval begun when the program ended goes out at the end, shorter.
    for (size_t i = 1; i < readings.size(); ++i) {
        // The step is taken from the times in the payload, so delays on the way to the subscriber
        // do not matter.
        const long long step = millisecondsOf(readings[i]["time"]) - millisecondsOf(readings[i - 1]["time"]);
        // A last reading with fewer than five good ticks is the interval cut short by the end. It
        // may follow its predecessor after as little as a millisecond; all others need about half
        // a second, with 100 ms of slack below and 200 ms above.
        const bool endedEarly = i + 1 == readings.size() && readings[i]["count"] < 5;
        EXPECT_GE(step, endedEarly ? 1 : 400) << readings[i - 1] << readings[i];
        EXPECT_LE(step, 700) << readings[i - 1] << readings[i];
    }
    EXPECT_TRUE(subscriber.malformedLines().empty());
    // The end is said by the program itself, and it is the last status.
    EXPECT_EQ(status(broker), "offline");
    // The last reading is sent before the status, so nothing may arrive after "offline".
    EXPECT_EQ(messages.back().topic, TOPIC + "/status");
    EXPECT_EQ(messages.back().payload, "offline");
    // The one line is the connection. An orderly end must not be reported as a connection lost.
    EXPECT_EQ(linesStartingWith(program.errors(), "pegelblick: MQTT:"), 1u) << program.errors();
    EXPECT_NE(program.errors().find(connected(broker)), std::string::npos) << program.errors();
}

// The will is handed to the broker when the client connects, and the broker publishes it if the
// client goes without saying goodbye.
TEST_F(PublishingProgramTest, AKilledProgramIsMarkedOfflineByItsWill) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, TOPIC + "/status");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    ChildProgram program(logger({url(broker)}));
    // Without having seen "online" first, the test could kill the program before it is connected,
    // and the broker would hold no will to send.
    ASSERT_TRUE(subscriber.waitFor([](auto& m) { return !m.empty() && m.back().payload == "online"; }))
        << program.errors();
    // SIGKILL cannot be caught, so the program has no chance to say "offline" itself. What arrives
    // after this is the broker's doing.
    program.signal(SIGKILL);
    program.waitWithin(5s);
    // The list already holds "online" and does not shrink, so back() needs no check for an empty
    // list here.
    EXPECT_TRUE(subscriber.waitFor([](auto& m) { return m.back().payload == "offline"; })) << broker.log();
    // The will has to be retained as well, or a later subscriber would still find "online".
    EXPECT_EQ(status(broker), "offline");
}

// The broker is killed mid-run and comes back five seconds later with what it
// saved. Sampling and recording go on; afterwards the messages of the outage
// arrive, in order, none missing; one line said it was lost, one that it is back.
TEST_F(PublishingProgramTest, ABrokerOutageLosesNoMessageAndIsReportedOnceEachWay) {
    MqttBrokerOptions options;
    options.persistence = true;
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttClientOptions reader;
    // Both subscribers use this id, so to the broker the second is the first one returning. That
    // matters for messages that arrive before the second has subscribed.
    reader.clientId = "outage-reader";
    auto subscriber = std::make_unique<MqttSubscriber>(broker, TOPIC + "/reading", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();
    const std::string recording = temporary.path() + "/messung.csv";
    ChildProgram program(logger({url(broker), "--publish-interval=0.5", "--record=" + recording}));
    ASSERT_TRUE(subscriber->waitForCount(TOPIC + "/reading", 3)) << program.errors();

    ASSERT_TRUE(broker.kill());
    // The messages are copied before the subscriber is destroyed, since they are the first part of
    // the series.
    std::vector<MqttMessage> received = subscriber->messages();
    subscriber.reset();
    const size_t rowsBefore = parseCsv(fileContents(recording)).records.size();
    std::this_thread::sleep_for(5s);
    // Five seconds are about 50 ticks. Forty leaves room for a slow machine, yet a recording that
    // stood still with the broker would miss it by far.
    EXPECT_GE(parseCsv(fileContents(recording)).records.size(), rowsBefore + 40) << "recording goes on";
    ASSERT_TRUE(broker.restart()) << broker.log();
    subscriber = std::make_unique<MqttSubscriber>(broker, TOPIC + "/reading", reader);
    ASSERT_TRUE(subscriber->ready()) << subscriber->log();
    // No line break at the end, as the text is used both for a search and as the beginning of a
    // line to count.
    const std::string again = "pegelblick: MQTT: connected again to 127.0.0.1:" + std::to_string(broker.port());
    // The wait is generous because the program spaces out its attempts, and the next one may be
    // some way off when the broker returns.
    ASSERT_TRUE(pollUntil([&] { return program.errors().find(again) != std::string::npos; }, 90000))
        << program.errors();
    // A few more after the reconnect, so that the buffer has been sent.
    const size_t afterReconnect = subscriber->messages().size();
    // New readings wait behind those buffered in the outage, so once further ones have come in the
    // older ones are through.
    ASSERT_TRUE(subscriber->waitForCount(TOPIC + "/reading", afterReconnect + 4, 20s)) << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(10s), 0) << program.errors();

    for (const MqttMessage& m : subscriber->messages()) received.push_back(m);
    std::vector<long long> times;
    size_t duplicates = 0;
    for (const json& reading : readingsOf(received)) {
        const long long t = millisecondsOf(reading["time"]);
        // With QoS 1 a message may come twice, so a time not later than the last one is no error
        // in itself. After 500, 1000 another 500 is a repeat and is counted; after 500, 1500 a
        // 1000 was never seen before and is out of order.
        if (!times.empty() && t <= times.back()) {
            ++duplicates;
            EXPECT_TRUE(std::find(times.begin(), times.end(), t) != times.end()) << "out of order: " << reading;
            continue;
        }
        times.push_back(t);
    }
    // The number goes into the test report and is not judged, as repeats are allowed by the
    // protocol.
    RecordProperty("duplicates", static_cast<int>(duplicates));
    // From before the kill to after the restart: the five seconds between are covered.
    ASSERT_GE(times.size(), 2u);
    // Three readings before the kill cover one second and the pause five more; the readings after
    // the reconnect have to bring the rest.
    EXPECT_GE(times.back() - times.front(), 6500) << "the outage is not spanned";
    // One missing message would make a step of about 1000 ms, well above the limit of 700.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i] - times[i - 1], 700) << "a message is missing at " << i;
    const std::string errors = program.errors();
    EXPECT_EQ(linesStartingWith(errors, "pegelblick: MQTT: connection lost ("), 1u) << errors;
    EXPECT_EQ(linesStartingWith(errors, again), 1u) << errors;
    // First connection, loss and return make three. A report of dropped messages would be a
    // fourth, so this also shows that the buffer was large enough for the outage.
    EXPECT_EQ(linesStartingWith(errors, "pegelblick: MQTT:"), 3u) << errors;
    // The recording has every tick of the outage: no gap much beyond a tick.
    const CsvText csv = parseCsv(fileContents(recording));
    // The value -1 marks that there is no earlier row yet, so the first time read is not measured
    // against anything. The loop begins at the second record and never reads a time from the
    // first.
    long long previous = -1, widest = 0;
    for (size_t i = 1; i < csv.records.size(); ++i) {
        const long long t = millisecondsOf(csv.records[i][0]);
        if (previous >= 0) widest = std::max(widest, t - previous);
        previous = t;
    }
    // A tick is 100 ms, so up to three ticks may be late or lost to a busy machine. A pause during
    // the outage would show as seconds.
    EXPECT_LT(widest, 400) << "the recording paused for " << widest << " ms";
}

// Three programs run against one broker: with the right password, with a wrong one and with none.
// The secrets are searched for in all that a program shows, and the refusal must be told once with
// its own reason.
TEST_F(PublishingProgramTest, ThePasswordComesFromTheEnvironmentAndAWrongOneIsReportedOnceWhileSamplingGoesOn) {
    MqttBrokerOptions options;
    // The broker asks for a login here, so the subscriber needs an account too. It has its own, to
    // keep its entries in the broker's log apart from those of the logger.
    options.users = {{"pegel", "richtig-geheim"}, {"leser", "lesen"}};
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttClientOptions reader;
    reader.user = "leser";
    reader.password = "lesen";
    MqttSubscriber subscriber(broker, TOPIC + "/reading", reader);
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();

    {
        // The block ends this program before the next one starts, so that two loggers do not
        // publish under the same ids.
        ChildProgram right(logger({url(broker, "pegel")}, {"PEGELBLICK_MQTT_PASSWORD=richtig-geheim"}));
        ASSERT_TRUE(subscriber.waitForCount(TOPIC + "/reading", 2)) << right.errors();
        // Under Linux this file holds the arguments of a running process and is readable to other
        // users, which is why the password must not be in it. It has to be read before the program
        // ends.
        const std::string commandLine = fileContents("/proc/" + std::to_string(right.pid()) + "/cmdline");
        // Finding the user first proves that the file had content. An empty string would pass the
        // next check for nothing.
        EXPECT_NE(commandLine.find("pegel@"), std::string::npos) << "the command line was read";
        EXPECT_EQ(commandLine.find("richtig-geheim"), std::string::npos);
        right.signal(SIGTERM);
        ASSERT_EQ(right.waitWithin(10s), 0);
        EXPECT_EQ(right.errors().find("richtig-geheim"), std::string::npos);
        EXPECT_EQ(right.output().find("richtig-geheim"), std::string::npos);
    }

    ChildProgram wrong(logger({url(broker, "pegel")}, {"PEGELBLICK_MQTT_PASSWORD=falsch-geheim"}));
    const std::string refused = "pegelblick: MQTT: cannot connect to 127.0.0.1:" + std::to_string(broker.port()) +
                                " (the broker refused the login), retrying";
    // Polling starts at once and stops at the first refusal, so the counts taken next are from a
    // program that has already failed once.
    ASSERT_TRUE(pollUntil([&] { return wrong.errors().find(refused) != std::string::npos; }, 10000)) << wrong.errors();
    // It tries again (after 1 s, then 2 s) without saying so again, and samples on.
    const size_t rows = parseCsv(wrong.output()).records.size();
    const size_t refusals = occurrences(broker.log(), "not authorised");
    // Four seconds cover the attempts after one second and after two more. They are also about 40
    // ticks, of which 30 are asked for below.
    std::this_thread::sleep_for(4s);
    EXPECT_GE(parseCsv(wrong.output()).records.size(), rows + 30) << "sampling goes on";
    EXPECT_TRUE(wrong.running());
    // The program is silent about its second attempt, so the broker's log has to show that it took
    // place.
    EXPECT_GE(occurrences(broker.log(), "not authorised"), refusals + 1) << "no second attempt: " << broker.log();
    // One line although at least two attempts failed.
    EXPECT_EQ(linesStartingWith(wrong.errors(), "pegelblick: MQTT:"), 1u) << wrong.errors();
    // At the end, what was never sent is blamed on the login, not on the network.
    wrong.signal(SIGTERM);
    ASSERT_EQ(wrong.waitWithin(10s), 0);
    const std::vector<std::string> lines = linesOf(wrong.errors());
    ASSERT_FALSE(lines.empty());
    // The number of messages depends on how long the program ran, so the text before it and after
    // it is compared and the number left open.
    EXPECT_TRUE(lines.back().rfind("pegelblick: MQTT: ", 0) == 0 &&
                lines.back().find(" messages were never published: the broker refused the login") != std::string::npos)
        << wrong.errors();
    EXPECT_EQ(wrong.errors().find("could not be reached"), std::string::npos) << wrong.errors();
    EXPECT_EQ(wrong.errors().find("falsch-geheim"), std::string::npos);
    EXPECT_EQ(wrong.output().find("falsch-geheim"), std::string::npos);

    // A user without a password tries all the same, and the refusal says what is missing.
    ChildProgram without(logger({url(broker, "pegel")}));
    const std::string unset = "pegelblick: MQTT: cannot connect to 127.0.0.1:" + std::to_string(broker.port()) +
                              " (PEGELBLICK_MQTT_PASSWORD is not set, and the broker refused the login), retrying\n";
    EXPECT_TRUE(pollUntil([&] { return without.errors().find(unset) != std::string::npos; }, 10000))
        << without.errors();
    EXPECT_NE(broker.log().find("u'pegel'"), std::string::npos) << "the user was not given: " << broker.log();
}

// Two loggers on one topic, each with its own board and --publish-id: the
// broker keeps both connections, and each one's series arrives whole.
TEST_F(PublishingProgramTest, TwoLoggersWithTheirOwnIdsOnOneTopicKeepTheirConnectionsAndLoseNoMessage) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, TOPIC + "/reading");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    const std::string otherBoard = temporary.path() + "/other-board";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the second logger reads it.
    std::ofstream(otherBoard) << "1 300\n";
    ChildProgram first(logger({url(broker), "--publish-interval=0.5", "--publish-id=bench3-a"}));
    ChildProgram second(
        logger({url(broker), "--publish-interval=0.5", "--publish-id=bench3-b"}, {"SIM_BOARD_FILE=" + otherBoard}));
    // Each board's raw value tells the two series apart.
    ASSERT_TRUE(subscriber.waitFor(
        [&](auto& m) { return seriesOf(m, 512).size() >= 10 && seriesOf(m, 300).size() >= 10; }, 20s))
        << first.errors() << second.errors();
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    ASSERT_EQ(first.waitWithin(10s), 0) << first.errors();
    ASSERT_EQ(second.waitWithin(10s), 0) << second.errors();

    const std::string log = broker.log();
    // This is how mosquitto words it when a client is replaced by another with the same id.
    EXPECT_EQ(log.find("already connected"), std::string::npos) << "a takeover: " << log;
    // Once for each id: a logger that lost its connection and came back would be in the log twice.
    EXPECT_EQ(occurrences(log, " as bench3-a ("), 1u) << log;
    EXPECT_EQ(occurrences(log, " as bench3-b ("), 1u) << log;
    for (const ChildProgram* program : {&first, &second})
        EXPECT_EQ(linesStartingWith(program->errors(), "pegelblick: MQTT:"), 1u)
            << "only 'connected': " << program->errors();
    const std::vector<MqttMessage> messages = subscriber.messages();
    // Each series is checked alone, with 500 ms as its step. Mixed together, the two would hide a
    // gap in one behind a message of the other.
    for (int raw : {512, 300}) expectWholeSeries(seriesOf(messages, raw), 500, "raw " + std::to_string(raw));
    EXPECT_TRUE(subscriber.malformedLines().empty());
}

// The first case connects and each of the others changes one thing, the CA or the certificate. A
// refusal can therefore be put down to that one thing. Every case has its own broker.
TEST_F(PublishingProgramTest, TlsConnectsOnlyToTheTrustedBrokerOfTheRightNameAndNeverInTheClear) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.made) << certificates.problems;
    struct Case {
        const char* name;
        std::string serverCert, serverKey, caFile;
        bool connects;
    };
    const Case cases[] = {
        {"the broker's CA", certificates.serverCert, certificates.serverKey, certificates.caCert, true},
        {"another CA", certificates.serverCert, certificates.serverKey, certificates.otherCaCert, false},
        {"a certificate for another name", certificates.wrongNameCert, certificates.wrongNameKey, certificates.caCert,
         false},
    };
    for (const Case& c : cases) {
        MqttBrokerOptions options;
        // The broker gets a TLS listener beside the plain one, so a program that fell back to an
        // open connection would have somewhere to go and be noticed.
        options.tls = MqttTlsFiles{certificates.caCert, c.serverCert, c.serverKey};
        MqttBroker broker(options);
        ASSERT_TRUE(broker.ready()) << c.name << broker.log();
        // Read on the plain listener: whatever reaches the broker by either way shows.
        MqttSubscriber subscriber(broker, "#");
        ASSERT_TRUE(subscriber.ready()) << subscriber.log();
        const std::string address = "localhost:" + std::to_string(broker.tlsPort());
        ChildProgram program(logger({"--publish=mqtts://" + address + "/" + TOPIC, "--publish-ca=" + c.caFile}));
        if (c.connects) {
            EXPECT_TRUE(subscriber.waitForCount(TOPIC + "/reading", 2)) << c.name << program.errors();
            EXPECT_NE(program.errors().find("pegelblick: MQTT: connected to " + address + "\n"), std::string::npos)
                << c.name << program.errors();
        } else {
            // The text stops before the details of the failure, which differ between the two
            // refused cases.
            const std::string refused = "pegelblick: MQTT: cannot connect to " + address + " (TLS handshake failed";
            EXPECT_TRUE(pollUntil([&] { return program.errors().find(refused) != std::string::npos; }, 10000))
                << c.name << program.errors();
            // Time for further attempts. The program must stay refused on a retry as well, and the
            // subscriber to all topics must still have received nothing, not even a status.
            std::this_thread::sleep_for(2s);
            EXPECT_TRUE(subscriber.messages().empty()) << c.name << ": something was sent";
            // A refused broker does not end the program, and it must still obey SIGTERM below with
            // exit code 0.
            EXPECT_TRUE(program.running()) << c.name;
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitWithin(10s), 0) << c.name;
    }
}

// The hosts in these switches are never contacted, because the program has to end while it reads
// its switches. That it got no further is seen from three things: no output, no recording and
// exactly one line of error.
TEST_F(PublishingProgramTest, AWrongPublishingSwitchEndsTheProgramWithOneLineBeforeSampling) {
    TemporaryFolder folder("publishing-switches");
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // The expected lines are compared whole, so a second message or a missing line break fails as
    // well. Some switches are written with '=' and some as two arguments, to go through both
    // forms.
    const Case cases[] = {
        {{"--publish=ftp://h/t"}, "pegelblick: --publish: unknown scheme 'ftp' (mqtt or mqtts)\n"},
        {{"--publish", "mqtt://h:70000/t"},
         "pegelblick: --publish: the port '70000' is not a number from 1 to 65535\n"},
        {{"--publish=mqtt://h/a/+"}, "pegelblick: --publish: the topic 'a/+' holds a wildcard ('+' or '#')\n"},
        {{"--publish=mqtt://u:pw@h/t"},
         "pegelblick: --publish: a password does not belong in the URL, where every user of the machine can read it; "
         "give it in the environment variable PEGELBLICK_MQTT_PASSWORD\n"},
        {{"--publish=mqtt://h/t", "--publish-interval=0"},
         "pegelblick: --publish-interval: '0' is below the shortest interval, 0.1 s\n"},
        {{"--publish=mqtts://h/t", "--publish-ca", folder.path() + "/none.pem"},
         "pegelblick: --publish-ca: " + folder.path() + "/none.pem: No such file or directory\n"},
        {{"--publish=mqtt://h/t", "--publish-interval=0.15"},
         "pegelblick: --publish-interval: '0.15' is not a multiple of 0.1 s, the time between two readings\n"},
        {{"--publish=mqtt://h/t", "--publish-id", "bench 3"},
         "pegelblick: --publish-id: 'bench 3' is not an id: 1 to 64 letters (a-z, A-Z), digits, '-' or '_'\n"},
        {{"--publish=mqtt://h/t?retain=1"},
         "pegelblick: --publish: 'mqtt://h/t?retain=1' holds a '?': an MQTT URL has no query or fragment, a topic no "
         "wildcard\n"},
        {{"--publish=mqtt://h/t#x"},
         "pegelblick: --publish: 'mqtt://h/t#x' holds a '#': an MQTT URL has no query or fragment, a topic no "
         "wildcard\n"},
        {{"--publish=mqtt://anna%G0@h/t"},
         "pegelblick: --publish: the user name 'anna%G0' holds a '%' without two hex digits after it\n"},
        {{"--publish-id=bench3"}, "pegelblick: --publish-id: only with --publish\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Each case also asks for a recording, whose file would show that the program had started
        // to work before it checked its switches.
        arguments.push_back("--record=" + folder.path() + "/messung.csv");
        ChildProgram program(logger(arguments));
        // A wrong value ends with 2, a wrong use of the options as in the last check with 255.
        EXPECT_EQ(program.waitWithin(10s), 2) << c.line;
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_FALSE(std::ifstream(folder.path() + "/messung.csv").good()) << c.line << ": a file was made";
    }
    // Given twice, as every other switch: a usage error.
    ChildProgram twice(logger({"--publish=mqtt://h/t", "--publish-id=a", "--publish-id=b"}));
    EXPECT_EQ(twice.waitWithin(10s), 255);
    // The beginning is compared and the rest of the usage text left open, so a new option does not
    // break this test.
    EXPECT_EQ(twice.errors().rfind("Option 'publish-id' given more than once.\nUsage: pegelblick-logger ", 0), 0u)
        << twice.errors();
}

// The logger's quantity goes out with each reading, as a bare value and as
// a second Home Assistant sensor.
TEST_F(PublishingProgramTest, AQuantityIsPublishedBesideTheVolts) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    // 512 is 1.802 V: 90.1 cm.
    ChildProgram program(logger({url(broker), "--publish-interval=0.5", "--ha-discovery", "--quantity=Füllstand",
                                 "--unit=cm", "--calibration=0:0,3.6:180", "--decimals=1"}));
    // Two readings, so that whatever belongs to the first has had an interval's time to arrive.
    ASSERT_TRUE(subscriber.waitFor([](auto& m) { return readingsOf(m).size() >= 2; })) << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(10s), 0) << program.errors();
    const json first = readingsOf(subscriber.messages()).front();
    EXPECT_EQ(first["quantity"], "Füllstand");
    EXPECT_EQ(first["unit"], "cm");
    // The board gives 512 throughout, so the newest value, minimum, maximum and mean are the same:
    // 1.80176 V times 180 / 3.6 is 90.088, or 90.1 with one decimal.
    for (const char* field : {"value", "value_min", "value_max", "value_mean"})
        EXPECT_DOUBLE_EQ(first[field].get<double>(), 90.1) << field;
    const std::vector<MqttMessage> values = subscriber.messagesOn(TOPIC + "/value");
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front().payload, "90.1");
    bool announced = false;
    // Two sensors are announced under the same prefix. The unit tells them apart, and the template
    // must point at the value and not at the volts.
    for (const MqttMessage& m : subscriber.messages())
        if (m.topic.rfind("homeassistant/sensor/", 0) == 0 && json::parse(m.payload)["unit_of_measurement"] == "cm")
            announced = json::parse(m.payload)["value_template"] == "{{ value_json.value }}";
    EXPECT_TRUE(announced) << "no sensor for the quantity";
    // Without limits, no alarm and no binary sensor.
    for (const MqttMessage& m : subscriber.messages()) {
        EXPECT_NE(m.topic, TOPIC + "/alarm");
        EXPECT_NE(m.topic.rfind("homeassistant/binary_sensor/", 0), 0u) << m.topic;
    }
}

// With limits the alarm state is retained on its topic, normal from the
// start, then high with the value and the limit at the reading that tripped
// it, then normal again; Home Assistant gets a binary sensor for it.
TEST_F(PublishingProgramTest, TheAlarmStateIsRetainedOnItsTopicAndAnnouncedAsABinarySensor) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    // 512 is 55.09 cm, 1023 is 145.00 cm.
    ChildProgram program(
        logger({url(broker), "--publish-interval=0.1", "--ha-discovery", "--quantity=Füllstand", "--unit=cm",
                "--calibration=0.5:0,1.5:40,3.1:120", "--decimals=2", "--alarm-above=100"}));
    // Parses every message on the topic, empty ones included, which works because the limits stay
    // in place during this run and the topic is not cleared.
    const auto alarms = [](const std::vector<MqttMessage>& messages) {
        std::vector<json> said;
        for (const MqttMessage& m : messages)
            if (m.topic == TOPIC + "/alarm") said.push_back(json::parse(m.payload));
        return said;
    };
    // Exactly one state after three readings: the state is sent when it changes, not along with
    // each reading.
    ASSERT_TRUE(subscriber.waitFor([&](auto& m) { return alarms(m).size() == 1 && readingsOf(m).size() >= 3; }))
        << program.errors();
    // 145 cm is above the limit of 100, and the return to 512 further down brings 55.09 cm, below
    // it. Each step waits for its message, so no change can be missed by the program.
    plug("1 1023");
    ASSERT_TRUE(subscriber.waitFor([&](auto& m) { return alarms(m).size() >= 2; })) << program.errors();
    plug("1 512");
    ASSERT_TRUE(subscriber.waitFor([&](auto& m) { return alarms(m).size() >= 3; })) << program.errors();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(10s), 0) << program.errors();

    const std::vector<MqttMessage> messages = subscriber.messages();
    const std::vector<json> said = alarms(messages);
    ASSERT_EQ(said.size(), 3u) << program.errors();
    const json none = nullptr;
    EXPECT_EQ(said[0]["state"], "normal");
    EXPECT_EQ(said[0]["value"], none);
    EXPECT_EQ(said[0]["limit"], none);
    EXPECT_EQ(said[1]["state"], "high");
    // 1023 is 3.6 V and lies beyond the last calibration point. The last segment is carried on: it
    // rises 80 cm over 1.6 V, or 50 cm per volt, so 120 + 0.5 * 50 = 145. In the same segment 512
    // gives 40 + 0.30176 * 50 = 55.09.
    EXPECT_EQ(said[1]["value"], 145.0);
    EXPECT_EQ(said[1]["limit"], 100.0);
    EXPECT_EQ(said[2]["state"], "normal");
    EXPECT_EQ(said[2]["value"], none);
    // Each since the reading that changed the state: every tick is a message at this interval.
    const std::vector<json> readings = readingsOf(messages);
    // Finds the time of the first reading with this raw value after the given moment, which is the
    // reading that must have changed the state. If there is none it returns a text that equals no
    // time, so the comparison fails and says why.
    const auto firstAfter = [&](const std::string& since, int raw) {
        for (const json& r : readings)
            if (millisecondsOf(r["time"]) > millisecondsOf(since) && r["raw"] == raw) return r["time"];
        return json("(none)");
    };
    // The first state dates from the start of the program and so cannot be later than the first
    // reading.
    EXPECT_LE(millisecondsOf(said[0]["since"]), millisecondsOf(readings.front()["time"])) << said[0];
    EXPECT_EQ(said[1]["since"], firstAfter(said[0]["since"], 1023));
    EXPECT_EQ(said[2]["since"], firstAfter(said[1]["since"], 512));
    for (const MqttMessage& m : messages)
        if (m.topic == TOPIC + "/alarm") {
            EXPECT_EQ(m.qos, 1);
        }
    // A new request to the broker, since the subscriber above was there all the time and cannot
    // tell whether the message was kept.
    const std::optional<MqttMessage> kept = retainedMessage(broker, TOPIC + "/alarm");
    ASSERT_TRUE(kept) << "not retained";
    EXPECT_EQ(json::parse(kept->payload), said[2]);

    const auto sensor = std::find_if(messages.begin(), messages.end(), [](const MqttMessage& m) {
        return m.topic.rfind("homeassistant/binary_sensor/", 0) == 0;
    });
    ASSERT_NE(sensor, messages.end()) << "no binary sensor";
    const json config = json::parse(sensor->payload);
    EXPECT_EQ(config["device_class"], "problem");
    EXPECT_EQ(config["state_topic"], TOPIC + "/alarm");
    EXPECT_EQ(config["json_attributes_topic"], TOPIC + "/alarm");
    // The template makes both a high and a low alarm "ON", since it asks for anything but normal.
    EXPECT_EQ(config["value_template"], "{{ 'ON' if value_json.state != 'normal' else 'OFF' }}");
    EXPECT_EQ(config["availability_topic"], TOPIC + "/status");
    const std::string id = config["unique_id"];
    EXPECT_EQ(sensor->topic, "homeassistant/binary_sensor/" + id + "/config");
    // Guards the two substr calls below: with a shorter id, size() - 6 would wrap round to a huge
    // number and substr would throw.
    ASSERT_GT(id.size(), 6u);
    EXPECT_EQ(id.substr(id.size() - 6), "_alarm");
    // Without the "_alarm" at its end the id is that of the device, so the binary sensor is shown
    // with the voltage sensor under one device.
    EXPECT_EQ(config["device"]["identifiers"], json::array({id.substr(0, id.size() - 6)})) << "not the device";
    EXPECT_TRUE(retainedMessage(broker, sensor->topic)) << "the config is not retained";
}

// Three programs run one after the other. The first shows the content of the announcement and its
// repetition, the second that the ids stay the same from run to run, the third that --publish-id
// replaces them.
TEST_F(PublishingProgramTest, HomeAssistantIsToldAboutTheSensorAndToldAgainWhenItComesOnline) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    // The filter takes the sensor configurations alone, so the number of messages is the number of
    // announcements.
    MqttSubscriber subscriber(broker, "homeassistant/sensor/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    ChildProgram program(logger({url(broker), "--ha-discovery"}));
    ASSERT_TRUE(subscriber.waitFor([](auto& m) { return m.size() >= 1; })) << program.errors();
    const MqttMessage announced = subscriber.messages().front();
    const json config = json::parse(announced.payload);
    EXPECT_EQ(config["state_topic"], TOPIC + "/reading");
    EXPECT_EQ(config["availability_topic"], TOPIC + "/status");
    EXPECT_EQ(config["unit_of_measurement"], "V");
    EXPECT_EQ(config["device_class"], "voltage");
    EXPECT_EQ(config["state_class"], "measurement");
    EXPECT_EQ(config["value_template"], "{{ value_json.volts }}");
    // The ids name the program and the machine, as the client id does; the device is the machine.
    const std::string id = config["unique_id"];
    EXPECT_EQ(announced.topic, "homeassistant/sensor/" + id + "/config");
    // Sensor and device have the same id here, and the line for the broker's log below expects it
    // as the client id too.
    EXPECT_EQ(config["device"]["identifiers"], json::array({id}));
    EXPECT_EQ(config["device"]["name"], "Pegelblick " + hostName());
    // A host name with other characters, or a long one, does not go into the id unchanged, so the
    // full prefix can be expected on some machines only.
    if (plainHostName()) {
        EXPECT_EQ(id.rfind("pegelblick-logger-" + hostName() + "-", 0), 0u) << id;
    }
    EXPECT_EQ(id.rfind("pegelblick-logger-", 0), 0u) << id;
    EXPECT_NE(broker.log().find(" as " + id + " ("), std::string::npos) << "not the client id: " << broker.log();
    // With the default interval it is 10 seconds; the third program below, with an interval of 5
    // seconds, has 15. Home Assistant shows the sensor as unavailable when no state arrives for
    // that long.
    EXPECT_EQ(config["expire_after"], 10);
    const std::optional<MqttMessage> kept = retainedMessage(broker, announced.topic);
    ASSERT_TRUE(kept.has_value());
    // The retained copy must be the same text, so a Home Assistant that starts later learns the
    // same as one that was listening.
    EXPECT_EQ(kept->payload, announced.payload);

    // Home Assistant publishes "online" on this topic when it starts. The test plays that part,
    // and the program must answer with its announcement.
    ASSERT_TRUE(publishMqttMessage(broker, "homeassistant/status", "online"));
    EXPECT_TRUE(subscriber.waitFor([](auto& m) { return m.size() >= 2; })) << "not announced again";
    EXPECT_EQ(subscriber.messages().back().payload, announced.payload);
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitWithin(10s), 0);

    // The same host and topic: the same ids, so Home Assistant keeps one sensor.
    MqttSubscriber again(broker, "homeassistant/sensor/#");
    ASSERT_TRUE(again.ready());
    ChildProgram second(logger({url(broker), "--ha-discovery"}));
    // The retained config first, then the second program's own.
    ASSERT_TRUE(again.waitFor([](auto& m) { return m.size() >= 2; })) << second.errors();
    // Both must carry the same topic and id. A different id would leave Home Assistant with two
    // sensors for one board.
    for (const MqttMessage& m : again.messages()) {
        EXPECT_EQ(m.topic, announced.topic);
        EXPECT_EQ(json::parse(m.payload)["unique_id"], config["unique_id"]);
    }
    second.signal(SIGTERM);
    EXPECT_EQ(second.waitWithin(10s), 0);

    // --publish-id names the sensor, the client and the discovery topic; a longer interval a later expiry.
    MqttSubscriber named(broker, "homeassistant/sensor/bench3/config");
    ASSERT_TRUE(named.ready());
    ChildProgram third(logger({url(broker), "--ha-discovery", "--publish-id=bench3", "--publish-interval=5"}));
    ASSERT_TRUE(named.waitFor([](auto& m) { return !m.empty(); })) << third.errors();
    const json bench3 = json::parse(named.messages().front().payload);
    EXPECT_EQ(bench3["unique_id"], "bench3");
    EXPECT_EQ(bench3["device"]["identifiers"], json::array({"bench3"}));
    // Longer than the 10 seconds above, so that at an interval of 5 seconds a single late reading
    // does not make the sensor unavailable.
    EXPECT_EQ(bench3["expire_after"], 15);
    EXPECT_NE(broker.log().find(" as bench3 ("), std::string::npos) << broker.log();
}

}  // namespace
