// A real Prometheus server for one test: Debian's prometheus as a child,
// scraping one target every second, with its configuration and storage in a
// folder of its own and its web interface on a free port of 127.0.0.1. Its
// query API is read with curl. It is ended, and waited for, with the fixture.
#pragma once

#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "child_program.h"
#include "loopback_ports.h"
#include "poll_until.h"
#include "temporary_folder.h"

// The body of an HTTP GET with curl, or nothing when the request failed.
inline std::optional<std::string> httpGet(const std::string& url, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = {"curl", "--silent", "--show-error", "--fail", "--max-time", "5"};
    command.insert(command.end(), extra.begin(), extra.end());
    command.push_back(url);
    ChildProgram curl(ChildLaunch{command, {}, 0, {}});
    if (curl.waitWithin(std::chrono::seconds(10)) != 0) return std::nullopt;
    return curl.output();
}

class PrometheusServer {
public:
    // Starts the server scraping `target` ("127.0.0.1:PORT", path /metrics)
    // and waits until it is ready; ready() tells whether it got there.
    explicit PrometheusServer(const std::string& target) : folder_("prometheus") {
        if (folder_.path().empty()) return;
        std::ofstream(folder_.path() + "/prometheus.yml")
            << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
            << "scrape_configs:\n  - job_name: pegelblick\n    static_configs:\n      - targets: ['" << target
            << "']\n";
        // A port taken by someone else between the pick and the bind ends
        // the server at once; then another is tried.
        for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
            const std::vector<int> ports = freeLoopbackPorts(1);
            if (ports.empty()) return;
            port_ = ports[0];
            if (server_) earlierLogs_ += server_->errors();
            server_ = std::make_unique<ChildProgram>(
                ChildLaunch{{"prometheus", "--config.file=" + folder_.path() + "/prometheus.yml",
                             "--storage.tsdb.path=" + folder_.path() + "/data",
                             "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=warn"},
                            {},
                            0,
                            {}});
            ready_ = pollUntil([&] { return !server_->running() || httpGet(url("/-/ready")).has_value(); }, 30000);
            ready_ = ready_ && server_->running();
        }
    }
    ~PrometheusServer() {
        if (server_ && server_->running()) {
            server_->signal(SIGTERM);
            server_->waitWithin(std::chrono::seconds(10));
        }
    }
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }

    // The value of the query's first series now ("512"), or nothing while
    // it has none or the query failed.
    std::optional<std::string> value(const std::string& query) const {
        const std::optional<std::string> body =
            httpGet(url("/api/v1/query"), {"--get", "--data-urlencode", "query=" + query});
        if (!body) return std::nullopt;
        const nlohmann::json answer = nlohmann::json::parse(*body, nullptr, false);
        if (answer.is_discarded() || answer.value("status", "") != "success") return std::nullopt;
        const nlohmann::json& result = answer["data"]["result"];
        if (!result.is_array() || result.empty()) return std::nullopt;
        return result[0]["value"][1].get<std::string>();
    }

    // True once the query's first series has this value.
    bool reaches(const std::string& query, const std::string& expected, int timeoutMs = 20000) const {
        return pollUntil([&] { return value(query) == expected; }, timeoutMs);
    }

    // What the server wrote, for failure messages.
    std::string log() const { return earlierLogs_ + (server_ ? server_->errors() + server_->output() : ""); }

private:
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    TemporaryFolder folder_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildProgram> server_;
    std::string earlierLogs_;
};
