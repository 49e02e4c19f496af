/*
 * Turns the raw switches into checked settings, or into one line of text naming the first fault
 * found. publishSettingsFrom drives it: the URL is parsed first, because the password needs its
 * user, the CA file its scheme, and the default id its host and topic. The helpers share one
 * convention, an empty string for success, and the caller puts the switch's name before their
 * text. The functions at the end derive the address shown to the user and the stable default id
 * from settings already filled.
 */
#include "publish_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Bytes are compared unsigned: as a signed char, each byte of a UTF-8 letter such as "ü" would be
// negative and pass for a control character.
bool hasControlOrBlank(const std::string& text) {
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return true;
    return false;
}

// The topic prefix: levels under which the program's own topics go, so no
// wildcards and no empty level (a leading, doubled or trailing '/').
std::string topicFault(const std::string& topic) {
    if (topic.empty()) return "no topic given after the host (mqtt://HOST/TOPIC)";
    if (topic.find_first_of("+#") != std::string::npos)
        return "the topic '" + topic + "' holds a wildcard ('+' or '#')";
    if (topic.front() == '/' || topic.back() == '/' || topic.find("//") != std::string::npos)
        return "the topic '" + topic + "' has an empty level";
    // The publisher passes topics on as C strings, which would end at the NUL.
    if (topic.find('\0') != std::string::npos) return "the topic holds a NUL character";
    return {};
}

// "%40" → "@": a user name may hold what a URL reserves. A '%' without two
// hex digits after it is refused, not taken literally.
bool percentDecoded(const std::string& text, std::string& decoded) {
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
        // "%40" with size 3 goes on.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        unsigned value = 0;
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        decoded += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Fills settings piece by piece as the URL is read, so after a fault they may hold some of its
// parts and must not be used.
std::string parseUrl(const std::string& url, PublishSettings& settings) {
    // A query or a fragment means nothing to MQTT, and a '#' in a topic is a
    // wildcard: refused rather than taken into the host or the topic.
    const size_t reserved = url.find_first_of("?#");
    if (reserved != std::string::npos)
        return "'" + url + "' holds a '" + url[reserved] +
               "': an MQTT URL has no query or fragment, a topic no wildcard";
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return "'" + url + "' is not a URL of the form mqtt://[USER@]HOST[:PORT]/TOPIC";
    std::string scheme = url.substr(0, schemeEnd);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "mqtt")
        settings.tls = false;
    else if (scheme == "mqtts")
        settings.tls = true;
    else
        return "unknown scheme '" + url.substr(0, schemeEnd) + "' (mqtt or mqtts)";
    // The scheme's default port, which stands unless the URL names one further down.
    settings.port = settings.tls ? 8883 : 1883;

    const size_t authorityStart = schemeEnd + 3;
    const size_t slash = url.find('/', authorityStart);
    std::string authority =
        url.substr(authorityStart, slash == std::string::npos ? std::string::npos : slash - authorityStart);
    const std::string topic = slash == std::string::npos ? std::string() : url.substr(slash + 1);

    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        // Looked for before decoding, so a user name can still contain a colon when it is written
        // as %3A.
        if (user.find(':') != std::string::npos)
            return std::string(
                       "a password does not belong in the URL, where every user of the machine can read "
                       "it; give it in the environment variable ") +
                   PUBLISH_PASSWORD_VARIABLE;
        if (user.empty()) return "an empty user name before '@'";
        std::string decoded;
        if (!percentDecoded(user, decoded))
            return "the user name '" + user + "' holds a '%' without two hex digits after it";
        if (hasControlOrBlank(decoded)) return "the user name holds a blank or a control character";
        settings.user = decoded;
        authority = authority.substr(at + 1);
    }

    std::string portText;
    // Brackets keep an IPv6 address's own colons apart from the port's: "[::1]:1884" gives host
    // "::1" and rest ":1884". The host is stored without brackets, and brokerAddress puts them
    // back.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return "an IPv6 address without its closing ']'";
        settings.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return "'" + rest + "' after the IPv6 address";
            portText = rest.substr(1);
            if (portText.empty()) return "an empty port after ':'";
        }
    } else {
        // Without brackets the first colon ends the host, so a bare IPv6 address is refused:
        // "fe80::1" becomes host "fe80" and port ":1", which is not a number.
        const size_t colon = authority.find(':');
        settings.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return "an empty port after ':'";
        }
    }
    if (settings.host.empty()) return "no host given (mqtt://HOST/TOPIC)";
    if (hasControlOrBlank(settings.host) || settings.host.find_first_of("/?#[]@") != std::string::npos)
        return "'" + settings.host + "' is not a host name or address";
    if (!portText.empty()) {
        long port = 0;
        for (char c : portText) {
            // Testing port before it grows bounds it at 65535 * 10 + 9 = 655359, so a long run of
            // digits cannot overflow. The upper limit is tested again after the loop, for the last
            // digit.
            if (c < '0' || c > '9' || port > 65535)
                return "the port '" + portText + "' is not a number from 1 to 65535";
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return "the port '" + portText + "' is not a number from 1 to 65535";
        settings.port = static_cast<int>(port);
    }

    const std::string fault = topicFault(topic);
    if (!fault.empty()) return fault;
    settings.topic = topic;
    return {};
}

std::string parseInterval(const std::string& text, double& seconds) {
    // from_chars, not strtod: the window runs in the user's locale, and the
    // interval is written with a decimal point everywhere.
    double value = NAN;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, which refuses "5s", and the value must be finite, since
    // from_chars also reads "inf" and "nan".
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return "'" + text + "' is not a number of seconds";
    if (value < PUBLISH_INTERVAL_MINIMUM - 1e-9) return "'" + text + "' is below the shortest interval, 0.1 s";
    if (value > PUBLISH_INTERVAL_MAXIMUM) return "'" + text + "' is above the longest interval, 86400 s (a day)";
    // A message closes after a whole number of ticks. The decimal text is
    // exact, its double is not (0.3 is 2.9999...e-1): a tolerance far below
    // a tick and far above the rounding.
    const double tenths = std::round(value * 10);
    // 0.25 gives 2.5 against a rounded 3, a difference of 0.5, and is refused; 0.3 gives 3 within
    // the tolerance.
    if (std::fabs(value * 10 - tenths) > 1e-6)
        return "'" + text + "' is not a multiple of 0.1 s, the time between two readings";
    seconds = tenths / 10;
    return {};
}

std::string checkId(const std::string& id) {
    // Spelled-out ranges give the same answer in every locale, which std::isalnum would not.
    const bool fits = !id.empty() && id.size() <= PUBLISH_ID_LONGEST && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (fits) return {};
    return "'" + id + "' is not an id: 1 to " + std::to_string(PUBLISH_ID_LONGEST) +
           " letters (a-z, A-Z), digits, '-' or '_'";
}

// Looks for the PEM marker in the first 1 MiB (1 << 20 bytes) and does not parse the certificate;
// that is left to the TLS library when the publisher sets up its connection.
std::string checkCaFile(const std::string& path) {
    if (path.empty()) return "no file name given";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const std::error_code reason(errno, std::generic_category());
        return path + ": " + reason.message();
    }
    std::string head(1 << 20, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here;
    // only the bad bit means a read error.
    if (file.bad()) return path + ": cannot be read";
    if (head.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return path + ": holds no certificate in PEM form";
    return {};
}

}  // namespace

// Starts from default settings, so nothing from an earlier call survives. Without a URL and
// without the switches that depend on one, it also returns an empty string; the host is then
// empty, which a parsed URL never leaves.
std::string publishSettingsFrom(const PublishSwitches& switches, const PublisherOrigin& origin, const char* password,
                                PublishSettings& settings) {
    settings = PublishSettings{};
    if (!switches.url) {
        if (switches.caFile) return "--publish-ca: only with --publish";
        if (switches.interval) return "--publish-interval: only with --publish";
        if (switches.id) return "--publish-id: only with --publish";
        if (switches.haDiscovery) return "--ha-discovery: only with --publish";
        return {};
    }
    std::string fault = parseUrl(*switches.url, settings);
    if (!fault.empty()) return "--publish: " + fault;
    // A variable set to nothing counts as not set, so it raises no complaint about a missing user.
    if (password != nullptr && *password != '\0') {
        if (settings.user.empty())
            return std::string("--publish: ") + PUBLISH_PASSWORD_VARIABLE +
                   " is set, but the URL names no user (mqtt://USER@HOST/TOPIC)";
        settings.password = password;
    }
    if (switches.interval) {
        fault = parseInterval(*switches.interval, settings.intervalSeconds);
        if (!fault.empty()) return "--publish-interval: " + fault;
    }
    if (switches.caFile) {
        // Relies on the scheme parseUrl has just stored; plain mqtt has no certificate to check.
        if (!settings.tls) return "--publish-ca: only with an mqtts:// URL";
        fault = checkCaFile(*switches.caFile);
        if (!fault.empty()) return "--publish-ca: " + fault;
        settings.caFile = *switches.caFile;
    }
    if (switches.id) {
        fault = checkId(*switches.id);
        if (!fault.empty()) return "--publish-id: " + fault;
        settings.id = *switches.id;
    } else {
        // Needs the host and topic from parseUrl, since both go into the digest.
        settings.id = defaultPublisherId(settings, origin);
    }
    settings.machine = origin.machine;
    settings.haDiscovery = switches.haDiscovery;
    return {};
}

std::string brokerAddress(const PublishSettings& settings) {
    // parseUrl lets a colon into the host only from a bracketed address, so a colon marks IPv6:
    // "::1" with port 1883 gives "[::1]:1883".
    const bool ipv6 = settings.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + settings.host + "]" : settings.host) + ":" + std::to_string(settings.port);
}

// The result goes into default ids, so changing the hashed text, the constants or the length would
// give each publisher without --publish-id a new session and new sensor ids.
std::string publisherDigest(const PublishSettings& settings) {
    // FNV-1a over "host/topic": stable across versions and platforms.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : settings.host + "/" + settings.topic) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // 16 hex digits and the NUL; the first 12 digits, the upper 48 bits of the hash, are returned.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text, 12);
}

std::string defaultPublisherId(const PublishSettings& settings, const PublisherOrigin& origin) {
    // Letters, digits and '-' only: Home Assistant's ids allow no more.
    std::string machine;
    // Works byte by byte, so a UTF-8 "ü" becomes "--". The cut at 32 keeps the id within
    // PUBLISH_ID_LONGEST: for "logger" it is at most 11 + 6 + 1 + 32 + 1 + 12 = 63 characters.
    for (char c : origin.machine.substr(0, 32)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        machine += plain ? c : '-';
    }
    if (machine.empty()) machine = "unknown";
    return "pegelblick-" + origin.program + "-" + machine + "-" + publisherDigest(settings);
}
