/*
 * Opens a TCP socket, binds it to the parsed address and starts listening in one call, so the
 * caller gets either a listening descriptor or the system's text for errno. On success the caller
 * owns the descriptor.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listen_socket.h"

MHD_socket openListenSocket(const MetricsAddress& address, std::string& failure) {
    const int s = ::socket(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        failure = std::strerror(errno);
        return MHD_INVALID_SOCKET;
    }
    const int yes = 1;
    // A restarted logger gets its port back while the old connections linger.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Large enough and aligned for either family; zeroing it leaves the fields not set below, such
    // as the IPv6 scope, at zero.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.ipv6) {
        // [::] means IPv6 only, as written; not IPv4 too.
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(address.port));
        inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr);
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(address.port));
        inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr);
        length = sizeof *v4;
    }
    // A failed bind skips listen, so errno belongs to the call that failed.
    if (::bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(s, SOMAXCONN) != 0) {
        // Read before close, which may overwrite errno.
        failure = std::strerror(errno);
        ::close(s);
        return MHD_INVALID_SOCKET;
    }
    return s;
}

void closeListenSocket(MHD_socket socket) {
    ::close(socket);
}
