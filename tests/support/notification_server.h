// The desktop's notification server (dunst), started by the test on its
// private session bus (private_session_bus.h), and what it was given to show.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "poll_until.h"
#include "spawned_child.h"

extern char** environ;

class NotificationServer {
public:
    NotificationServer() {
        char program[] = "dunst";
        char* argv[] = {program, nullptr};
        if (posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        ready_ = pid_ > 0 && pollUntil([] { return outputOf({"dunstctl", "is-paused"}) == "false\n"; }, 10000);
    }
    ~NotificationServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }

    // Everything it was given to show, as its history (JSON); the
    // notifications still on the screen are closed into it first.
    std::string shown() const {
        outputOf({"dunstctl", "close-all"});
        return outputOf({"dunstctl", "history"});
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};
