// A D-Bus session bus of the test's own.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "spawned_child.h"

extern char** environ;

// A D-Bus session bus of the test's own. The accessibility bus launcher, the
// accessibility bus and its registry are started by D-Bus activation from
// it, as in a desktop session, and stay in its process group, which the
// destructor ends as a whole.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        char program[] = "dbus-daemon", session[] = "--session", nofork[] = "--nofork", print[] = "--print-address=1";
        char* argv[] = {program, session, nofork, print, nullptr};
        const SpawnedChild daemon = spawnWithOutput(argv, environ, true);
        if (daemon.output < 0) throw std::runtime_error("no pipe");
        pid_ = daemon.pid;
        char c;
        while (pid_ > 0 && ::read(daemon.output, &c, 1) == 1 && c != '\n') address_ += c;
        ::close(daemon.output);
        if (pid_ <= 0 || address_.empty()) throw std::runtime_error("dbus-daemon did not start");
        // The program and libatspi in this process find the bus here.
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    ~PrivateSessionBus() {
        end();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Ends every process of the bus's group; true if none is left.
    bool end() {
        if (pid_ <= 0) return true;
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        for (int i = 0; i < 250 && anyLeft(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (anyLeft()) kill(-pid_, SIGKILL);
        const bool clean = !anyLeft();
        pid_ = -1;
        return clean;
    }

    // How many processes run in the bus's group: the daemon and what it started.
    int processes() const {
        int count = 0;
        for (const std::string& line : lines(outputOf({"ps", "-o", "pgid=", "-e"})))
            if (std::atoi(line.c_str()) == pid_) ++count;
        return count;
    }

private:
    bool anyLeft() const { return kill(-pid_, 0) == 0; }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        return result;
    }

    pid_t pid_ = -1;
    std::string address_;
};
