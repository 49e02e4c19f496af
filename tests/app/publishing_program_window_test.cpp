// The window program publishing to a real broker (Debian's mosquitto,
// started by the test on loopback), a child on the test's display with its
// board simulated through SIM_BOARD_FILE: it publishes while sampling, says
// "offline" when its window is closed, and refuses wrong switches before any
// window opens.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "poll_until.h"
#include "temporary_folder.h"
#include "window_program.h"
#include "x_screen.h"

namespace {

class PublishingProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty());
        boardFile = temporary.path() + "/board";
        std::ofstream(boardFile) << "1 512\n";
        setenv("SIM_BOARD_FILE", boardFile.c_str(), 1);
    }
    TemporaryFolder temporary{"publishing-window-program"};
    std::string boardFile;
};

TEST_F(PublishingProgramWindowTest, TheWindowPublishesWhileSamplingAndSaysOfflineWhenClosed) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttSubscriber subscriber(broker, "lab/w/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();
    Program program({"--start", "--publish", "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab/w"});
    ASSERT_TRUE(subscriber.waitForCount("lab/w/reading", 2, std::chrono::seconds(20))) << program.described();
    const nlohmann::json reading = nlohmann::json::parse(subscriber.messagesOn("lab/w/reading").back().payload);
    EXPECT_EQ(reading["raw"], 512);
    EXPECT_EQ(reading["count"], 10);
    EXPECT_EQ(subscriber.messagesOn("lab/w/volts").back().payload, "1.802");
    EXPECT_EQ(program.title(), "Pegelblick") << "the title stays as it is";

    ASSERT_TRUE(xAskToCloseWindowTitled("Pegelblick"));
    EXPECT_EQ(program.wait(), 0) << program.described();
    EXPECT_TRUE(subscriber.waitFor([](auto& m) { return m.back().topic == "lab/w/status" && m.back().payload == "offline"; }))
        << "no offline at the end";
    const std::optional<MqttMessage> status = retainedMessage(broker, "lab/w/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->payload, "offline");
}

TEST_F(PublishingProgramWindowTest, AWrongPublishingSwitchEndsTheProgramWithOneLineAndNoWindow) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--publish=mqtt:///lab"}, "pegelblick: --publish: no host given (mqtt://HOST/TOPIC)\n"},
        {{"--publish=mqtt://h/lab/", "--start"}, "pegelblick: --publish: the topic 'lab/' has an empty level\n"},
        {{"--publish-interval=abc", "--publish=mqtt://h/lab"},
         "pegelblick: --publish-interval: 'abc' is not a number of seconds\n"},
        {{"--ha-discovery"}, "pegelblick: --ha-discovery: only with --publish\n"},
    };
    for (const Case& c : cases) {
        Program program(c.arguments);
        EXPECT_EQ(program.wait(), 2) << c.line;
        EXPECT_EQ(program.errors(), c.line);
        EXPECT_EQ(program.output(), "");
        EXPECT_EQ(program.window(), "") << "a window was left";
    }
}

}  // namespace
