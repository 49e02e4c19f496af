// No service manager to tell: the Windows logger runs as it always did.
#include "service_notify.h"

void notifyServiceManager(const std::string&) {}

std::chrono::microseconds serviceWatchdogInterval() {
    return std::chrono::microseconds(0);
}

bool serviceManagerListens() {
    return false;
}
