// The metrics listener's socket, bound by the program rather than by the
// HTTP library, so that a port in use is reported with the system's reason
// ("Address already in use"), and on Windows held exclusively, as a port is
// on Linux. listen_socket_posix.cpp and listen_socket_msw.cpp are chosen by
// the build.
#pragma once

#include <microhttpd.h>

#include <string>

#include "metrics_address.h"

// A socket listening on `address`; MHD_INVALID_SOCKET and the reason in
// `failure` when it cannot be had.
MHD_socket openListenSocket(const MetricsAddress& address, std::string& failure);

void closeListenSocket(MHD_socket socket);
