// systemd's own client library: it finds the socket in NOTIFY_SOCKET
// (a path or an abstract name), and reads WATCHDOG_USEC only when
// WATCHDOG_PID names this process, so a child never answers for its parent.
#include <systemd/sd-daemon.h>

#include <cstdlib>

#include "service_notify.h"

void notifyServiceManager(const std::string& assignments) {
    // A manager that cannot be reached must not stop the recording: the
    // result is not acted on.
    sd_notify(0, assignments.c_str());
}

bool serviceManagerListens() {
    return std::getenv("NOTIFY_SOCKET") != nullptr;
}

std::chrono::microseconds serviceWatchdogInterval() {
    uint64_t interval = 0;
    if (sd_watchdog_enabled(0, &interval) <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(interval);
}
