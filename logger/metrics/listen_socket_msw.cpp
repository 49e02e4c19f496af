#include <winsock2.h>
#include <ws2tcpip.h>

#include "listen_socket.h"

namespace {

// The reasons in the words the Linux build gives.
std::string reasonOf(int error) {
    switch (error) {
        case WSAEADDRINUSE:
        case WSAEACCES:  // an exclusive holder elsewhere is reported so on Windows
            return "Address already in use";
        case WSAEADDRNOTAVAIL:
            return "Cannot assign requested address";
        case WSAEAFNOSUPPORT:
            return "Address family not supported by protocol";
        default:
            return "Windows socket error " + std::to_string(error);
    }
}

}  // namespace

MHD_socket openListenSocket(const MetricsAddress& address, std::string& failure) {
    // For the program's lifetime (the HTTP library starts it too).
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        failure = "Windows sockets are not available";
        return MHD_INVALID_SOCKET;
    }
    // Not inherited by a program the logger might start.
    const SOCKET s = WSASocketW(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        failure = reasonOf(WSAGetLastError());
        return MHD_INVALID_SOCKET;
    }
    // Windows lets a second program bind a port in use unless the first
    // holds it exclusively; Linux refuses that by itself.
    const int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_storage storage{};
    int length = 0;
    if (address.ipv6) {
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&yes), sizeof yes);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<u_short>(address.port));
        inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr);
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<u_short>(address.port));
        inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr);
        length = sizeof *v4;
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(s, SOMAXCONN) != 0) {
        failure = reasonOf(WSAGetLastError());
        closesocket(s);
        return MHD_INVALID_SOCKET;
    }
    return s;
}

void closeListenSocket(MHD_socket socket) {
    closesocket(socket);
}
