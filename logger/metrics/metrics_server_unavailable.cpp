// Builds without an HTTP server library (Windows): --metrics is refused.
#include "metrics_server.h"

std::unique_ptr<MetricsServer> MetricsServer::start(const std::string&, const MetricsState&, const std::string&,
                                                    std::string& failure) {
    failure = "not available in this build of the program (it has no HTTP server)";
    return nullptr;
}
