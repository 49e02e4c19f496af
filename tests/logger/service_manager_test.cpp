// What the logger tells a service manager, received on a real notification
// socket the way systemd receives it: through systemd's own client library,
// with the manager's variables in the environment.
#include "service_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "notify_socket.h"
#include "temporary_folder.h"

namespace {

using namespace std::chrono_literals;

// The message of the call just made, or "" when it sent none.
std::string nextMessage(NotifySocket& socket) {
    return socket.receive(200).value_or("");
}

class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manager.bound()) << "no notification socket in " << temporary.path();
        setenv("NOTIFY_SOCKET", (temporary.path() + "/notify").c_str(), 1);
        unsetenv("WATCHDOG_USEC");
        unsetenv("WATCHDOG_PID");
    }
    void TearDown() override { unsetenv("NOTIFY_SOCKET"); }

    // The manager watches this process with the given interval.
    static void watchThisProcess(const char* intervalUsec) {
        setenv("WATCHDOG_USEC", intervalUsec, 1);
        setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
    }

    TemporaryFolder temporary{"service-manager-test"};
    NotifySocket manager{temporary.path() + "/notify"};
    const ServiceManager::Clock::time_point start = ServiceManager::Clock::now();
};

TEST_F(ServiceManagerTest, ReadyAtTheFirstTickThenTheStatusOnlyWhenItChangesAndStoppingAtTheEnd) {
    ServiceManager service;
    EXPECT_EQ(nextMessage(manager), "") << "ready before any tick";
    struct Step {
        const char* name;
        const char* status;
        const char* message;
    };
    const Step steps[] = {
        {"first tick", "board found", "READY=1\nSTATUS=board found\n"}, {"same status", "board found", ""},
        {"board gone", "board not found", "STATUS=board not found\n"},  {"still gone", "board not found", ""},
        {"board back", "board found", "STATUS=board found\n"},
    };
    for (const Step& step : steps) {
        service.tickDone(step.status, start);
        EXPECT_EQ(nextMessage(manager), step.message) << step.name;
    }
    service.stopping();
    EXPECT_EQ(nextMessage(manager), "STOPPING=1\n");
}

TEST_F(ServiceManagerTest, AliveAfterTicksAtMostEveryHalfOfTheWatchdogsInterval) {
    watchThisProcess("1000000");
    ServiceManager service;
    struct Step {
        std::chrono::milliseconds at;
        const char* message;
    };
    const Step steps[] = {
        {0ms, "READY=1\nSTATUS=s\nWATCHDOG=1\n"},
        {100ms, ""},
        {499ms, ""},
        {500ms, "WATCHDOG=1\n"},
        {900ms, ""},
        {1000ms, "WATCHDOG=1\n"},
        // After a slow tick the next one counts from its own end.
        {1700ms, "WATCHDOG=1\n"},
        {2100ms, ""},
        {2200ms, "WATCHDOG=1\n"},
    };
    for (const Step& step : steps) {
        service.tickDone("s", start + step.at);
        EXPECT_EQ(nextMessage(manager), step.message) << "tick at " << step.at.count() << " ms";
    }
}

// The variables are inherited: a child of the service (a helper it starts)
// must not answer the watchdog for its parent.
TEST_F(ServiceManagerTest, AWatchdogMeantForAnotherProcessIsNotAnswered) {
    setenv("WATCHDOG_USEC", "1000000", 1);
    setenv("WATCHDOG_PID", std::to_string(getppid()).c_str(), 1);
    ServiceManager service;
    service.tickDone("s", start);
    EXPECT_EQ(nextMessage(manager), "READY=1\nSTATUS=s\n");
    service.tickDone("s", start + 2s);
    EXPECT_EQ(nextMessage(manager), "");
}

}  // namespace
