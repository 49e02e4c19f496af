// What the logger tells the service manager that started it (systemd with
// Type=notify): that it is ready once its first tick is done and its rows
// have a place, its status when that changes, that it is alive after every
// tick (the watchdog), and that it stops. Started by hand, or on a system
// without such a manager, every call does nothing.
#pragma once

#include <chrono>
#include <string>

class ServiceManager {
public:
    using Clock = std::chrono::steady_clock;

    // Reads whether a manager listens and how often it wants to hear from
    // the logger.
    ServiceManager();

    // Whether a manager listens: without one the status need not even be made.
    bool listens() const { return listens_; }

    // After a completed tick whose row was written: "ready" the first
    // time, the status when it differs from the last one told, and "alive"
    // at most every half of the watchdog's interval.
    void tickDone(const std::string& status, Clock::time_point now = Clock::now());

    // At a stop request, before the rows are closed.
    void stopping();

private:
    bool listens_;
    bool ready_ = false;
    std::string status_;
    std::chrono::microseconds watchdogInterval_{0};
    Clock::time_point lastAlive_{};
};
