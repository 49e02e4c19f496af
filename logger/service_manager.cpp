#include "service_manager.h"

#include "service_notify.h"

ServiceManager::ServiceManager() : listens_(serviceManagerListens()), watchdogInterval_(serviceWatchdogInterval()) {}

void ServiceManager::tickDone(const std::string& status, Clock::time_point now) {
    if (!listens_) return;
    std::string message;
    if (!ready_) message += "READY=1\n";
    if (!ready_ || status != status_) {
        message += "STATUS=" + status + "\n";
        status_ = status;
    }
    // Half the interval leaves a slow tick (a transfer that times out) the
    // other half before the manager gives up on the logger.
    if (watchdogInterval_.count() > 0 && (!ready_ || now - lastAlive_ >= watchdogInterval_ / 2)) {
        message += "WATCHDOG=1\n";
        lastAlive_ = now;
    }
    ready_ = true;
    if (!message.empty()) notifyServiceManager(message);
}

void ServiceManager::stopping() {
    notifyServiceManager("STOPPING=1\n");
}
