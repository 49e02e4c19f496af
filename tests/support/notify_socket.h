// The service manager's end of the notification socket, as systemd binds
// it for a Type=notify service: a Unix datagram socket at a path, whose
// name goes to the program in NOTIFY_SOCKET. Each message is one datagram
// of newline-separated assignments.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

class NotifySocket {
public:
    // Binds the socket at `path` (removed again at the end).
    explicit NotifySocket(const std::string& path) : path_(path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~NotifySocket() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return fd_ >= 0; }
    // NOTIFY_SOCKET=PATH for the program's environment.
    std::string environment() const { return "NOTIFY_SOCKET=" + path_; }

    // The next message, or nothing when none came within `timeoutMs`.
    std::optional<std::string> receive(int timeoutMs) {
        pollfd ready{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&ready, 1, timeoutMs) != 1) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<size_t>(n));
    }

private:
    std::string path_;
    int fd_ = -1;
};
