// The logger's one line for `systemctl status`: the board, where the rows
// go, and the broker when it publishes.
#pragma once

#include <string>

struct ServiceState {
    bool boardPresent = false;
    std::string rowsTarget;    // the recording file, or "standard output"
    bool rowsWaiting = false;  // rows wait in memory for the file to take them
    std::string broker;        // HOST:PORT, empty when not publishing
    bool brokerConnected = false;
};

// "Olimexino-Board gefunden ! | rows: /var/lib/pegelblick/2026-12-18.csv | MQTT: connected to broker.lab:1883";
// while rows wait, "rows (waiting): ...". A count would change at every tick.
std::string serviceStatus(const ServiceState& state);
