// Where --metrics=[ADDR:]PORT listens. ADDR is numeric only, an IPv4 address
// or an IPv6 address in brackets: a host name could stand for several
// addresses, or for a public one that nobody meant to open. Without ADDR the
// listener is on 127.0.0.1, this machine only.
#pragma once

#include <string>

struct MetricsAddress {
    std::string host = "127.0.0.1";  // numeric, without brackets
    bool ipv6 = false;
    int port = 0;
};

// Empty on success, else what is wrong with `text`, one line.
std::string parseMetricsAddress(const std::string& text, MetricsAddress& address);

// "127.0.0.1:9101", "[::1]:9101": as a URL names it.
std::string metricsAddressText(const MetricsAddress& address);
