// The publishing switches: what a URL names, and every fault refused with one
// line before anything is sent.
#include "publish_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "german_locale.h"
#include "temporary_folder.h"

namespace {

const PublisherOrigin ORIGIN{"logger", "labpc"};

PublishSwitches url(const std::string& text) {
    PublishSwitches switches;
    switches.url = text;
    return switches;
}

TEST(PublishSettings, AUrlNamesSchemeUserHostPortAndTopic) {
    struct Case {
        std::string url;
        bool tls;
        std::string user, host;
        int port;
        std::string topic;
    };
    const Case cases[] = {
        {"mqtt://broker/lab", false, "", "broker", 1883, "lab"},
        {"mqtts://broker/lab", true, "", "broker", 8883, "lab"},
        {"MQTT://broker.example.org:1884/lab/bench3", false, "", "broker.example.org", 1884, "lab/bench3"},
        {"mqtts://anna@10.0.0.7:65535/a/b/c", true, "anna", "10.0.0.7", 65535, "a/b/c"},
        {"mqtt://[::1]:1885/lab", false, "", "::1", 1885, "lab"},
        {"mqtt://[fe80::1]/lab", false, "", "fe80::1", 1883, "lab"},
        {"mqtt://h/Prüfstand", false, "", "h", 1883, "Prüfstand"},
        // A user name may hold what the URL reserves, percent-encoded.
        {"mqtt://anna%40lab@h/t", false, "anna@lab", "h", 1883, "t"},
        {"mqtt://a%3Ab%25c@h/t", false, "a:b%c", "h", 1883, "t"},
    };
    for (const Case& c : cases) {
        PublishSettings settings;
        EXPECT_EQ(publishSettingsFrom(url(c.url), ORIGIN, nullptr, settings), "") << c.url;
        EXPECT_EQ(settings.tls, c.tls) << c.url;
        EXPECT_EQ(settings.user, c.user) << c.url;
        EXPECT_EQ(settings.host, c.host) << c.url;
        EXPECT_EQ(settings.port, c.port) << c.url;
        EXPECT_EQ(settings.topic, c.topic) << c.url;
        EXPECT_DOUBLE_EQ(settings.intervalSeconds, 1.0) << c.url;
    }
}

TEST(PublishSettings, EveryFaultIsOneLineNamingItsSwitch) {
    TemporaryFolder folder("publish-settings");
    const std::string notPem = folder.path() + "/not-a-ca.pem";
    std::ofstream(notPem) << "hello\n";
    struct Case {
        PublishSwitches switches;
        std::string expected;  // the whole line
    };
    auto with = [](PublishSwitches s, std::optional<std::string> ca, std::optional<std::string> interval) {
        s.caFile = ca;
        s.interval = interval;
        return s;
    };
    auto withId = [](PublishSwitches s, std::string id) {
        s.id = id;
        return s;
    };
    const std::string badId = "' is not an id: 1 to 64 letters (a-z, A-Z), digits, '-' or '_'";
    const Case cases[] = {
        {url("broker/lab"), "--publish: 'broker/lab' is not a URL of the form mqtt://[USER@]HOST[:PORT]/TOPIC"},
        {url("http://broker/lab"), "--publish: unknown scheme 'http' (mqtt or mqtts)"},
        {url("mqtt:///lab"), "--publish: no host given (mqtt://HOST/TOPIC)"},
        {url("mqtt://anna@:1883/lab"), "--publish: no host given (mqtt://HOST/TOPIC)"},
        {url("mqtt://bro ker/lab"), "--publish: 'bro ker' is not a host name or address"},
        {url("mqtt://broker:0/lab"), "--publish: the port '0' is not a number from 1 to 65535"},
        {url("mqtt://broker:65536/lab"), "--publish: the port '65536' is not a number from 1 to 65535"},
        {url("mqtt://broker:99999999999999999999/lab"),
         "--publish: the port '99999999999999999999' is not a number from 1 to 65535"},
        {url("mqtt://broker:-1/lab"), "--publish: the port '-1' is not a number from 1 to 65535"},
        {url("mqtt://broker:/lab"), "--publish: an empty port after ':'"},
        {url("mqtt://[::1/lab"), "--publish: an IPv6 address without its closing ']'"},
        {url("mqtt://broker"), "--publish: no topic given after the host (mqtt://HOST/TOPIC)"},
        {url("mqtt://broker/"), "--publish: no topic given after the host (mqtt://HOST/TOPIC)"},
        {url("mqtt://broker/lab/+"), "--publish: the topic 'lab/+' holds a wildcard ('+' or '#')"},
        {url("mqtt://broker/lab/#"),
         "--publish: 'mqtt://broker/lab/#' holds a '#': an MQTT URL has no query or fragment, a topic no wildcard"},
        {url("mqtt://broker/lab?qos=1"),
         "--publish: 'mqtt://broker/lab?qos=1' holds a '?': an MQTT URL has no query or fragment, a topic no wildcard"},
        {url("mqtt://broker#x/lab"),
         "--publish: 'mqtt://broker#x/lab' holds a '#': an MQTT URL has no query or fragment, a topic no wildcard"},
        {url("mqtt://an?na@broker/lab"),
         "--publish: 'mqtt://an?na@broker/lab' holds a '?': an MQTT URL has no query or fragment, a topic no "
         "wildcard"},
        {url("mqtt://anna%4@broker/lab"),
         "--publish: the user name 'anna%4' holds a '%' without two hex digits after it"},
        {url("mqtt://anna%zz@broker/lab"),
         "--publish: the user name 'anna%zz' holds a '%' without two hex digits after it"},
        {url("mqtt://anna%@broker/lab"),
         "--publish: the user name 'anna%' holds a '%' without two hex digits after it"},
        {url("mqtt://an%20na@broker/lab"), "--publish: the user name holds a blank or a control character"},
        {url("mqtt://an%00na@broker/lab"), "--publish: the user name holds a blank or a control character"},
        {url("mqtt://broker/lab//b3"), "--publish: the topic 'lab//b3' has an empty level"},
        {url("mqtt://broker//lab"), "--publish: the topic '/lab' has an empty level"},
        {url("mqtt://broker/lab/"), "--publish: the topic 'lab/' has an empty level"},
        {url("mqtt://anna:geheim@broker/lab"),
         "--publish: a password does not belong in the URL, where every user of the machine can read it; give it "
         "in the environment variable PEGELBLICK_MQTT_PASSWORD"},
        {url("mqtt://@broker/lab"), "--publish: an empty user name before '@'"},
        {with(url("mqtt://broker/lab"), std::nullopt, "0.09"),
         "--publish-interval: '0.09' is below the shortest interval, 0.1 s"},
        {with(url("mqtt://broker/lab"), std::nullopt, "-1"),
         "--publish-interval: '-1' is below the shortest interval, 0.1 s"},
        {with(url("mqtt://broker/lab"), std::nullopt, "1,5"), "--publish-interval: '1,5' is not a number of seconds"},
        {with(url("mqtt://broker/lab"), std::nullopt, "abc"), "--publish-interval: 'abc' is not a number of seconds"},
        {with(url("mqtt://broker/lab"), std::nullopt, ""), "--publish-interval: '' is not a number of seconds"},
        {with(url("mqtt://broker/lab"), std::nullopt, "nan"), "--publish-interval: 'nan' is not a number of seconds"},
        {with(url("mqtt://broker/lab"), std::nullopt, "inf"), "--publish-interval: 'inf' is not a number of seconds"},
        {with(url("mqtt://broker/lab"), std::nullopt, "0.15"),
         "--publish-interval: '0.15' is not a multiple of 0.1 s, the time between two readings"},
        {with(url("mqtt://broker/lab"), std::nullopt, "1.05"),
         "--publish-interval: '1.05' is not a multiple of 0.1 s, the time between two readings"},
        {with(url("mqtt://broker/lab"), std::nullopt, "0.3001"),
         "--publish-interval: '0.3001' is not a multiple of 0.1 s, the time between two readings"},
        {with(url("mqtt://broker/lab"), std::nullopt, "86400.1"),
         "--publish-interval: '86400.1' is above the longest interval, 86400 s (a day)"},
        {with(url("mqtt://broker/lab"), std::nullopt, "1e300"),
         "--publish-interval: '1e300' is above the longest interval, 86400 s (a day)"},
        {withId(url("mqtt://broker/lab"), ""), "--publish-id: '" + badId},
        {withId(url("mqtt://broker/lab"), "lab pc"), "--publish-id: 'lab pc" + badId},
        {withId(url("mqtt://broker/lab"), "lab/pc"), "--publish-id: 'lab/pc" + badId},
        {withId(url("mqtt://broker/lab"), "lab.pc"), "--publish-id: 'lab.pc" + badId},
        {withId(url("mqtt://broker/lab"), "Prüfstand"), "--publish-id: 'Prüfstand" + badId},
        {withId(url("mqtt://broker/lab"), std::string(65, 'a')), "--publish-id: '" + std::string(65, 'a') + badId},
        {withId(PublishSwitches{}, "bench3"), "--publish-id: only with --publish"},
        {with(url("mqtts://broker/lab"), folder.path() + "/missing.pem", std::nullopt),
         "--publish-ca: " + folder.path() + "/missing.pem: No such file or directory"},
        {with(url("mqtts://broker/lab"), notPem, std::nullopt),
         "--publish-ca: " + notPem + ": holds no certificate in PEM form"},
        {with(url("mqtts://broker/lab"), folder.path(), std::nullopt),
         "--publish-ca: " + folder.path() + ": cannot be read"},
        {with(url("mqtt://broker/lab"), notPem, std::nullopt), "--publish-ca: only with an mqtts:// URL"},
        {with(PublishSwitches{}, notPem, std::nullopt), "--publish-ca: only with --publish"},
        {with(PublishSwitches{}, std::nullopt, "2"), "--publish-interval: only with --publish"},
    };
    for (const Case& c : cases) {
        PublishSettings settings;
        EXPECT_EQ(publishSettingsFrom(c.switches, ORIGIN, nullptr, settings), c.expected) << c.expected;
    }
    PublishSwitches discoveryAlone;
    discoveryAlone.haDiscovery = true;
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(discoveryAlone, ORIGIN, nullptr, settings), "--ha-discovery: only with --publish");
}

TEST(PublishSettings, ThePasswordComesFromTheEnvironmentAndNeedsAUser) {
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(url("mqtt://anna@broker/lab"), ORIGIN, "geheim", settings), "");
    EXPECT_EQ(settings.user, "anna");
    EXPECT_EQ(settings.password, "geheim");
    EXPECT_EQ(publishSettingsFrom(url("mqtt://broker/lab"), ORIGIN, "geheim", settings),
              "--publish: PEGELBLICK_MQTT_PASSWORD is set, but the URL names no user (mqtt://USER@HOST/TOPIC)");
    // An empty variable is no password.
    EXPECT_EQ(publishSettingsFrom(url("mqtt://broker/lab"), ORIGIN, "", settings), "");
    EXPECT_EQ(settings.password, "");
}

TEST(PublishSettings, TheIntervalTakesADecimalPointWhateverTheLocale) {
    // The window runs in the user's locale; a German one reads "0.25" as 0 with strtod.
    ScopedGermanLocale german;
    ASSERT_TRUE(german.switched());
    PublishSwitches switches = url("mqtt://broker/lab");
    switches.interval = "2.5";
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "");
    EXPECT_DOUBLE_EQ(settings.intervalSeconds, 2.5);
}

TEST(PublishSettings, AnIntervalIsTakenWhenItIsAWholeNumberOfTicks) {
    // Decimal texts whose doubles are not exact (0.3, 0.7) pass as well as the exact ones.
    const std::pair<std::string, double> cases[] = {
        {"0.1", 0.1}, {"0.3", 0.3},  {"0.7", 0.7},       {"1", 1.0},
        {"1.0", 1.0}, {"2.50", 2.5}, {"86400", 86400.0}, {"1e1", 10.0},
    };
    for (const auto& [text, seconds] : cases) {
        PublishSwitches switches = url("mqtt://broker/lab");
        switches.interval = text;
        PublishSettings settings;
        EXPECT_EQ(publishSettingsFrom(switches, ORIGIN, nullptr, settings), "") << text;
        EXPECT_DOUBLE_EQ(settings.intervalSeconds, seconds) << text;
    }
}

TEST(PublishSettings, TheIdNamesProgramAndMachineOrIsTheOneGiven) {
    auto idOf = [](const std::string& address, const PublisherOrigin& origin, std::optional<std::string> given = {}) {
        PublishSwitches switches = url(address);
        switches.id = given;
        PublishSettings settings;
        EXPECT_EQ(publishSettingsFrom(switches, origin, nullptr, settings), "") << address;
        EXPECT_EQ(settings.machine, origin.machine);
        return settings.id;
    };
    const std::string logger = idOf("mqtt://broker/lab/b3", {"logger", "labpc"});
    EXPECT_EQ(logger.rfind("pegelblick-logger-labpc-", 0), 0u) << logger;
    EXPECT_EQ(logger.size(), std::string("pegelblick-logger-labpc-").size() + 12) << logger;
    // The same program, machine, broker host and topic: the same id, run after run.
    EXPECT_EQ(idOf("mqtts://anna@broker:8884/lab/b3", {"logger", "labpc"}), logger);
    // Any other of them: another session.
    EXPECT_NE(idOf("mqtt://broker/lab/b3", {"window", "labpc"}), logger);
    EXPECT_NE(idOf("mqtt://broker/lab/b3", {"logger", "labpc2"}), logger);
    EXPECT_NE(idOf("mqtt://broker/lab/b4", {"logger", "labpc"}), logger);
    // A machine name is cut down to what every id allows.
    EXPECT_EQ(idOf("mqtt://broker/lab/b3", {"window", "lab.pc_ä"}).rfind("pegelblick-window-lab-pc---", 0), 0u);
    EXPECT_EQ(idOf("mqtt://broker/lab/b3", {"window", ""}).rfind("pegelblick-window-unknown-", 0), 0u);
    EXPECT_EQ(idOf("mqtt://broker/lab/b3", {"window", std::string(100, 'x')}).size(),
              std::string("pegelblick-window--").size() + 32 + 12);
    // --publish-id is taken as it is.
    EXPECT_EQ(idOf("mqtt://broker/lab/b3", {"logger", "labpc"}, "Bench_3-a"), "Bench_3-a");
    EXPECT_EQ(idOf("mqtt://broker/lab/b3", {"logger", "labpc"}, std::string(64, 'z')), std::string(64, 'z'));
}

TEST(PublishSettings, TheSameHostAndTopicGiveTheSameIdsWhateverThePort) {
    PublishSettings a, b, c, d;
    ASSERT_EQ(publishSettingsFrom(url("mqtt://broker/lab/b3"), ORIGIN, nullptr, a), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtts://anna@broker:8884/lab/b3"), ORIGIN, nullptr, b), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtt://broker/lab/b4"), ORIGIN, nullptr, c), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtt://other/lab/b3"), ORIGIN, nullptr, d), "");
    EXPECT_EQ(publisherDigest(a), publisherDigest(b));
    EXPECT_NE(publisherDigest(a), publisherDigest(c));
    EXPECT_NE(publisherDigest(a), publisherDigest(d));
    EXPECT_EQ(publisherDigest(a).size(), 12u);
    EXPECT_EQ(brokerAddress(a), "broker:1883");
    PublishSettings v6;
    ASSERT_EQ(publishSettingsFrom(url("mqtt://[::1]/lab"), ORIGIN, nullptr, v6), "");
    EXPECT_EQ(brokerAddress(v6), "[::1]:1883");
}

}  // namespace
