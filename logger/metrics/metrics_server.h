// The HTTP listener of --metrics: /metrics for a Prometheus server, a small
// page at / that links to it, 404 for anything else. It answers on a thread
// of its own from a copy of the state, so that a scrape never waits for the
// board and the board never for a scrape. metrics_server_microhttpd.cpp
// (libmicrohttpd) or, where the build has no such library,
// metrics_server_unavailable.cpp is chosen by the build.
#pragma once

#include <memory>
#include <string>

#include "metrics_state.h"

class MetricsServer {
public:
    // Listens where `address` (the value of --metrics) says and serves what
    // `state` holds, which must outlive the server. Null, and the reason in
    // `failure` (one line), when the address is wrong or taken.
    static std::unique_ptr<MetricsServer> start(const std::string& address, const MetricsState& state,
                                                const std::string& version, std::string& failure);

    // Stops listening; a scrape under way is answered first.
    virtual ~MetricsServer() = default;

protected:
    MetricsServer() = default;
};
