/*
 * Turns the listener's address text into host, family and port, and back into text. Parsing splits
 * off the port, checks the numeric host with inet_pton, then checks the port; the first fault
 * found is returned as the message.
 */
#include "metrics_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace {

// Refuses the signs and leading spaces that std::stoi would accept.
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string parseMetricsAddress(const std::string& text, MetricsAddress& address) {
    MetricsAddress parsed;
    std::string portText = text;
    if (!text.empty() && text[0] == '[') {
        // With "[::1]:9101" close is 4, so the host is "::1" and the port text starts at index 6.
        const size_t close = text.find(']');
        if (close == std::string::npos) return "an IPv6 address needs its closing bracket: [ADDRESS]:PORT";
        if (close + 1 >= text.size() || text[close + 1] != ':') return "a port must follow the address: [ADDRESS]:PORT";
        parsed.host = text.substr(1, close - 1);
        parsed.ipv6 = true;
        portText = text.substr(close + 2);
        in6_addr numeric{};
        if (inet_pton(AF_INET6, parsed.host.c_str(), &numeric) != 1)
            return "'" + parsed.host + "' is not an IPv6 address";
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        parsed.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        // The split is at the last colon, so "::1:9101" leaves "::1" here and is refused.
        if (parsed.host.find(':') != std::string::npos) return "an IPv6 address goes in brackets: [ADDRESS]:PORT";
        // inet_pton takes exactly four decimal parts, unlike inet_aton.
        in_addr numeric{};
        if (inet_pton(AF_INET, parsed.host.c_str(), &numeric) != 1)
            return "'" + parsed.host + "' is not an IPv4 address (host names are not taken)";
    }
    if (portText.empty()) return "no port given";
    if (!allDigits(portText)) return "'" + portText + "' is not a port number";
    // The length test comes first: std::stoi then sees at most 99999 and cannot overflow.
    if (portText.size() > 5 || std::stoi(portText) < 1 || std::stoi(portText) > 65535)
        return "port " + portText + " is out of range (1 to 65535)";
    parsed.port = std::stoi(portText);
    // Assigned after the last check, so a refused text leaves the caller's address unchanged.
    address = parsed;
    return "";
}

std::string metricsAddressText(const MetricsAddress& address) {
    return (address.ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}
