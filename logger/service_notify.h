// The platform's channel to a service manager: service_notify_systemd.cpp
// on Linux, service_notify_none.cpp elsewhere (chosen by the build).
#pragma once

#include <chrono>
#include <string>

// Sends newline-separated assignments ("READY=1\nSTATUS=...") in one
// message; nothing when no manager listens.
void notifyServiceManager(const std::string& assignments);

// Whether a manager listens at all: when none does, nothing need be said.
bool serviceManagerListens();

// How often the manager wants to hear that the program is alive; zero when
// it does not watch.
std::chrono::microseconds serviceWatchdogInterval();
