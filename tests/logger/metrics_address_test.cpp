// The value of --metrics=[ADDR:]PORT: numeric addresses only, IPv6 in
// brackets, 127.0.0.1 when none is given, a port from 1 to 65535.
#include "metrics_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each accepted text goes through the parser and then back through metricsAddressText, so a row
// checks the three parsed fields and the printed form together. An empty return string means
// success; any other text is the reason for a refusal.
TEST(MetricsAddress, GoodValuesGiveTheAddressToListenOn) {
    struct Case {
        const char* text;
        std::string host;
        bool ipv6;
        int port;
        std::string shown;
    };
    const Case cases[] = {
        {"9101", "127.0.0.1", false, 9101, "127.0.0.1:9101"},
        {"1", "127.0.0.1", false, 1, "127.0.0.1:1"},
        {"65535", "127.0.0.1", false, 65535, "127.0.0.1:65535"},
        {"09101", "127.0.0.1", false, 9101, "127.0.0.1:9101"},
        {"127.0.0.1:9101", "127.0.0.1", false, 9101, "127.0.0.1:9101"},
        {"0.0.0.0:9101", "0.0.0.0", false, 9101, "0.0.0.0:9101"},
        {"192.168.10.7:80", "192.168.10.7", false, 80, "192.168.10.7:80"},
        {"[::1]:9101", "::1", true, 9101, "[::1]:9101"},
        {"[::]:9101", "::", true, 9101, "[::]:9101"},
        {"[fe80::1:2]:9101", "fe80::1:2", true, 9101, "[fe80::1:2]:9101"},
    };
    for (const Case& c : cases) {
        MetricsAddress address;
        EXPECT_EQ(parseMetricsAddress(c.text, address), "") << c.text;
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.ipv6, c.ipv6) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        EXPECT_EQ(metricsAddressText(address), c.shown) << c.text;
    }
}

TEST(MetricsAddress, BadValuesAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        std::string reason;
    };
    // The port 99999999999999999999 is too big for 64 bits and must still be reported as out of
    // range, with its digits as typed. Signs and blanks count as not a number. In ::1:9101 the
    // last colon could belong to the address, so brackets are demanded.
    const Case cases[] = {
        {"", "no port given"},
        {"127.0.0.1:", "no port given"},
        {"0", "port 0 is out of range (1 to 65535)"},
        {"65536", "port 65536 is out of range (1 to 65535)"},
        {"99999999999999999999", "port 99999999999999999999 is out of range (1 to 65535)"},
        {"port", "'port' is not a port number"},
        {"-1", "'-1' is not a port number"},
        {"+9101", "'+9101' is not a port number"},
        {" 9101", "' 9101' is not a port number"},
        {"9101 ", "'9101 ' is not a port number"},
        {"91.01", "'91.01' is not a port number"},
        {"localhost:9101", "'localhost' is not an IPv4 address (host names are not taken)"},
        {"256.0.0.1:9101", "'256.0.0.1' is not an IPv4 address (host names are not taken)"},
        {"127.1:9101", "'127.1' is not an IPv4 address (host names are not taken)"},
        {":9101", "'' is not an IPv4 address (host names are not taken)"},
        {"::1:9101", "an IPv6 address goes in brackets: [ADDRESS]:PORT"},
        {"[::1]", "a port must follow the address: [ADDRESS]:PORT"},
        {"[::1]9101", "a port must follow the address: [ADDRESS]:PORT"},
        {"[::1:9101", "an IPv6 address needs its closing bracket: [ADDRESS]:PORT"},
        {"[127.0.0.1]:9101", "'127.0.0.1' is not an IPv6 address"},
        {"[]:9101", "'' is not an IPv6 address"},
        {"[::1]:0", "port 0 is out of range (1 to 65535)"},
    };
    for (const Case& c : cases) {
        MetricsAddress address;
        // A value no row contains, so that any write to the port by a refused parse shows up in
        // the check below.
        address.port = 4242;
        EXPECT_EQ(parseMetricsAddress(c.text, address), c.reason) << "'" << c.text << "'";
        EXPECT_EQ(address.port, 4242) << "'" << c.text << "': changed although refused";
    }
}

}  // namespace
