// The listener over libmicrohttpd, with its own polling thread, on a socket
// of listen_socket.h.
#include <microhttpd.h>

#include <cstring>

#include "listen_socket.h"
#include "metrics_address.h"
#include "metrics_server.h"

namespace {

// A Prometheus server scrapes with one connection; a few more leave room
// for a person with a browser, not for a crowd.
constexpr unsigned CONNECTION_LIMIT = 8;
// Seconds an idle connection is kept open.
constexpr unsigned CONNECTION_TIMEOUT_S = 30;

const char* const LANDING_PAGE =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>pegelblick-logger</title></head>\n"
    "<body><h1>pegelblick-logger</h1><p><a href=\"metrics\">Metrics</a></p></body></html>\n";

class MicrohttpdServer : public MetricsServer {
public:
    MicrohttpdServer(const MetricsState& state, std::string version) : state_(state), version_(std::move(version)) {}
    ~MicrohttpdServer() override {
        if (daemon_) MHD_stop_daemon(daemon_);
    }

    std::string listen(const MetricsAddress& address) {
        std::string reason;
        const MHD_socket socket = openListenSocket(address, reason);
        if (socket == MHD_INVALID_SOCKET) return "cannot listen on " + metricsAddressText(address) + ": " + reason;
        // The library takes the socket over and closes it when it stops.
        daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | (address.ipv6 ? MHD_USE_IPv6 : 0), 0, nullptr,
                                   nullptr, &MicrohttpdServer::answer, this, MHD_OPTION_LISTEN_SOCKET, socket,
                                   MHD_OPTION_CONNECTION_LIMIT, CONNECTION_LIMIT, MHD_OPTION_CONNECTION_TIMEOUT,
                                   CONNECTION_TIMEOUT_S, MHD_OPTION_END);
        if (!daemon_) {
            closeListenSocket(socket);
            return "cannot serve on " + metricsAddressText(address) + ": the HTTP library did not start";
        }
        return "";
    }

private:
    static MHD_Result respond(MHD_Connection* connection, unsigned status, const std::string& body,
                              const char* contentType) {
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
        if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        return queued;
    }

    // Called by the library's thread, more than once per request: at the
    // headers, with each piece of a body, and at the end. A scrape is
    // answered at the end, so that the connection can stay open for the next
    // one. Another method is answered at once, without reading its body; a
    // GET with a body is no scrape, and its connection is closed unanswered.
    static MHD_Result answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                             const char* /*version*/, const char* /*uploadData*/, size_t* uploadSize,
                             void** requestState) {
        const MicrohttpdServer& server = *static_cast<const MicrohttpdServer*>(self);
        const char* const plain = "text/plain; charset=utf-8";
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
            return respond(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", plain);
        static int headersSeen;
        if (!*requestState) {
            *requestState = &headersSeen;
            return MHD_YES;
        }
        if (*uploadSize > 0) return MHD_NO;
        if (std::strcmp(url, "/metrics") == 0)
            return respond(connection, MHD_HTTP_OK, metricsText(server.state_.snapshot(), server.version_),
                           METRICS_CONTENT_TYPE);
        if (std::strcmp(url, "/") == 0)
            return respond(connection, MHD_HTTP_OK, LANDING_PAGE, "text/html; charset=utf-8");
        return respond(connection, MHD_HTTP_NOT_FOUND, "Not found\n", plain);
    }

    const MetricsState& state_;
    const std::string version_;
    MHD_Daemon* daemon_ = nullptr;
};

}  // namespace

std::unique_ptr<MetricsServer> MetricsServer::start(const std::string& text, const MetricsState& state,
                                                    const std::string& version, std::string& failure) {
    MetricsAddress address;
    failure = parseMetricsAddress(text, address);
    if (!failure.empty()) return nullptr;
    auto server = std::make_unique<MicrohttpdServer>(state, version);
    failure = server->listen(address);
    if (!failure.empty()) return nullptr;
    return server;
}
