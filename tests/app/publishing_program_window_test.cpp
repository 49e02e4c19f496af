// The window program publishing to a real broker (Debian's mosquitto,
// started by the test on loopback), a child on the test's display with its
// board simulated through SIM_BOARD_FILE: it publishes while sampling, says
// "offline" when its window is closed, and refuses wrong switches before any
// window opens.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "poll_until.h"
#include "reading_series.h"
#include "temporary_folder.h"
#include "window_program.h"
#include "x_screen.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The log checks below rely on an exact count, so a part has to be distinctive
// enough not to turn up in unrelated lines.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Gives a test its own folder with a board that is plugged in and reads 512. SetUp puts the path
// into the test process's environment, so it has to run before a Program is started.
class PublishingProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test goes on with its board
        // file at "/board".
        ASSERT_FALSE(temporary.path().empty());
        boardFile = temporary.path() + "/board";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a program can read it.
        std::ofstream(boardFile) << "1 512\n";
        // The last argument, 1, replaces a value left by an earlier test in the same process,
        // whose path belonged to another folder.
        setenv("SIM_BOARD_FILE", boardFile.c_str(), 1);
    }
    TemporaryFolder temporary{"publishing-window-program"};
    std::string boardFile;
};

TEST_F(PublishingProgramWindowTest, TheWindowPublishesWhileSamplingAndSaysOfflineWhenClosed) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    // Subscribed before the program starts: the exact list of statuses at the end needs the first
    // "online" as well.
    MqttSubscriber subscriber(broker, "lab/w/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    Program program({"--start", "--publish", "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/w"});
    // The second reading shows that publishing goes on after the first. The refusal text further
    // down gives 0.1 s between two readings, so a count of 10 spans one second.
    ASSERT_TRUE(subscriber.waitForCount("lab/w/reading", 2, std::chrono::seconds(20))) << program.described();
    const nlohmann::json reading = nlohmann::json::parse(subscriber.messagesOn("lab/w/reading").back().payload);
    EXPECT_EQ(reading["raw"], 512);
    EXPECT_EQ(reading["count"], 10);
    // 512 of 1023 steps at a full scale of 3.6 V is 1.8018 V, sent as plain text with three
    // decimals.
    EXPECT_EQ(subscriber.messagesOn("lab/w/volts").back().payload, "1.802");
    EXPECT_EQ(program.title(), "Pegelblick") << "the title stays as it is";

    ASSERT_TRUE(xAskToCloseWindowTitled("Pegelblick"));
    EXPECT_EQ(program.wait(), 0) << program.described();
    // m.back() needs a list that is not empty, which holds here because readings have already
    // arrived. The condition is met once "offline" is the last message, so nothing may follow it.
    EXPECT_TRUE(subscriber.waitFor([](auto& m) {
        return m.back().topic == "lab/w/status" && m.back().payload == "offline";
    })) << "no offline at the end";
    // The subscriber above saw the message live; this asks whether the broker also keeps it for
    // those who subscribe later.
    const std::optional<MqttMessage> status = retainedMessage(broker, "lab/w/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->payload, "offline");
    // With --start sampling begins at once: never "stopped".
    std::vector<std::string> statuses;
    for (const MqttMessage& m : subscriber.messagesOn("lab/w/status")) statuses.push_back(m.payload);
    // Compared as a whole list, so a repeated status fails the test as well as a wrong or missing
    // one.
    EXPECT_EQ(statuses, (std::vector<std::string>{"online", "offline"}));
}

// A window and a logger on one machine and one topic, each with its board:
// their default ids differ in the program, so the broker keeps both
// connections, and each one's series arrives whole.
TEST_F(PublishingProgramWindowTest, AWindowAndALoggerOnOneTopicKeepTheirConnectionsAndLoseNoMessage) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/w/reading");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/w";
    // The logger gets a board of its own through the environment entry below, while the window
    // keeps the fixture's. The values 300 and 512 must differ, since the raw value is what sorts
    // the shared topic's messages by sender.
    const std::string loggerBoard = temporary.path() + "/logger-board";
    std::ofstream(loggerBoard) << "1 300\n";
    // At 0.5 s apart, ten messages take about five seconds, well inside the 30 s allowed below.
    Program window({"--start", "--publish", url, "--publish-interval=0.5"});
    ChildProgram logger(ChildLaunch{{PEGELBLICK_LOGGER, "--publish=" + url, "--publish-interval=0.5"},
                                    {"SIM_BOARD_FILE=" + loggerBoard, "PEGELBLICK_MQTT_PASSWORD"},
                                    0,
                                    {}});
    // Each board's raw value tells the two series apart.
    ASSERT_TRUE(
        subscriber.waitFor([&](auto& m) { return seriesOf(m, 512).size() >= 10 && seriesOf(m, 300).size() >= 10; },
                           std::chrono::seconds(30)))
        << window.described() << logger.errors();
    // Both programs are ended before the log and the messages are read, so the counts below cover
    // their whole runs, shutdown included.
    ASSERT_TRUE(xAskToCloseWindowTitled("Pegelblick"));
    EXPECT_EQ(window.wait(), 0) << window.described();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.waitWithin(std::chrono::seconds(10)), 0) << logger.errors();

    // An MQTT broker drops the older connection when a second client comes with the same id. Two
    // equal default ids would therefore push each other out in turn.
    const std::string log = broker.log();
    EXPECT_EQ(log.find("already connected"), std::string::npos) << "a takeover: " << log;
    // Exactly one connection per program: a reconnect would add another line even where no
    // takeover was logged.
    EXPECT_EQ(occurrences(log, " as pegelblick-window-"), 1u) << log;
    EXPECT_EQ(occurrences(log, " as pegelblick-logger-"), 1u) << log;
    EXPECT_EQ(occurrences(window.errors(), "pegelblick: MQTT:"), 1u) << "only 'connected': " << window.errors();
    EXPECT_EQ(occurrences(logger.errors(), "pegelblick: MQTT:"), 1u) << "only 'connected': " << logger.errors();
    const std::vector<MqttMessage> messages = subscriber.messages();
    // 500 is the publishing interval of 0.5 s in milliseconds.
    for (int raw : {512, 300}) expectWholeSeries(seriesOf(messages, raw), 500, "raw " + std::to_string(raw));
}

// Before the first Start the window's status says "stopped", retained, and
// nothing else goes out; closed, it says "offline".
TEST_F(PublishingProgramWindowTest, UntilStartTheStatusSaysStopped) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/w/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    Program program({"--publish", "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/w"});
    ASSERT_TRUE(subscriber.waitFor([](auto& m) { return !m.empty(); }, std::chrono::seconds(20)))
        << program.described();
    // Longer than the second that ten readings span, so a program that sampled without Start would
    // have time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<MqttMessage> messages = subscriber.messages();
    ASSERT_EQ(messages.size(), 1u) << "more than the status: " << messages.back().topic;
    EXPECT_EQ(messages.front().topic, "lab/w/status");
    EXPECT_EQ(messages.front().payload, "stopped");
    EXPECT_EQ(retainedMessage(broker, "lab/w/status")->payload, "stopped");
    ASSERT_TRUE(xAskToCloseWindowTitled("Pegelblick"));
    EXPECT_EQ(program.wait(), 0) << program.described();
    // A broker holds one retained message per topic, so "offline" has replaced the "stopped" read
    // above.
    EXPECT_EQ(retainedMessage(broker, "lab/w/status")->payload, "offline");
}

TEST_F(PublishingProgramWindowTest, HelpListsThePublishingSwitches) {
    Program program({"--help"});
    program.wait();
    // Both streams are joined, so the test does not depend on which one carries the help.
    const std::string usage = program.output() + program.errors();
    for (const char* expected : {"--publish=<str>", "--publish-interval=<str>", "a multiple of 0.1",
                                 "--publish-id=<str>", "the MQTT client id and Home Assistant id"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << " missing from: " << usage;
}

TEST_F(PublishingProgramWindowTest, AWrongPublishingSwitchEndsTheProgramWithOneLineAndNoWindow) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // Some values worked out: 'lab/' ends in a slash, which leaves an empty second level; 0.25 s
    // is two and a half steps of 0.1 s; 'a%2' has one hex digit after the '%' where two are
    // needed. The last case mixes the "=" form with the separate argument, so both must count as
    // the same switch.
    const Case cases[] = {
        {{"--publish=mqtt:///lab"}, "pegelblick: --publish: no host given (mqtt://HOST/TOPIC)\n"},
        {{"--publish=mqtt://h/lab/", "--start"}, "pegelblick: --publish: the topic 'lab/' has an empty level\n"},
        {{"--publish-interval=abc", "--publish=mqtt://h/lab"},
         "pegelblick: --publish-interval: 'abc' is not a number of seconds\n"},
        {{"--ha-discovery"}, "pegelblick: --ha-discovery: only with --publish\n"},
        {{"--publish=mqtt://h/lab", "--publish-interval=0.25"},
         "pegelblick: --publish-interval: '0.25' is not a multiple of 0.1 s, the time between two readings\n"},
        {{"--publish=mqtt://h/lab", "--publish-id=labor/3"},
         "pegelblick: --publish-id: 'labor/3' is not an id: 1 to 64 letters (a-z, A-Z), digits, '-' or '_'\n"},
        {{"--publish=mqtt://h/lab?x"},
         "pegelblick: --publish: 'mqtt://h/lab?x' holds a '?': an MQTT URL has no query or fragment, a topic no "
         "wildcard\n"},
        {{"--publish=mqtt://a%2@h/lab"},
         "pegelblick: --publish: the user name 'a%2' holds a '%' without two hex digits after it\n"},
        {{"--publish=mqtt://h/lab", "--publish-id=a", "--publish-id", "b"},
         "pegelblick: --publish-id: given more than once\n"},
    };
    for (const Case& c : cases) {
        Program program(c.arguments);
        // EXPECT rather than ASSERT, so one wrong refusal does not keep the remaining cases from
        // running.
        EXPECT_EQ(program.wait(), 2) << c.line;
        // The whole error output is compared, line break included, so an extra line fails too.
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_EQ(program.window(), "") << "a window was left";
    }
}

}  // namespace
