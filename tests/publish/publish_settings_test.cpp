// The publishing switches: what a URL names, and every fault refused with one
// line before anything is sent.
#include "publish_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "german_locale.h"
#include "temporary_folder.h"

namespace {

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
    };
    for (const Case& c : cases) {
        PublishSettings settings;
        EXPECT_EQ(publishSettingsFrom(url(c.url), nullptr, settings), "") << c.url;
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
        {url("mqtt://broker/lab/#"), "--publish: the topic 'lab/#' holds a wildcard ('+' or '#')"},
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
        EXPECT_EQ(publishSettingsFrom(c.switches, nullptr, settings), c.expected);
    }
    PublishSwitches discoveryAlone;
    discoveryAlone.haDiscovery = true;
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(discoveryAlone, nullptr, settings), "--ha-discovery: only with --publish");
}

TEST(PublishSettings, ThePasswordComesFromTheEnvironmentAndNeedsAUser) {
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(url("mqtt://anna@broker/lab"), "geheim", settings), "");
    EXPECT_EQ(settings.user, "anna");
    EXPECT_EQ(settings.password, "geheim");
    EXPECT_EQ(publishSettingsFrom(url("mqtt://broker/lab"), "geheim", settings),
              "--publish: PEGELBLICK_MQTT_PASSWORD is set, but the URL names no user (mqtt://USER@HOST/TOPIC)");
    // An empty variable is no password.
    EXPECT_EQ(publishSettingsFrom(url("mqtt://broker/lab"), "", settings), "");
    EXPECT_EQ(settings.password, "");
}

TEST(PublishSettings, TheIntervalTakesADecimalPointWhateverTheLocale) {
    // The window runs in the user's locale; a German one reads "0.25" as 0 with strtod.
    ScopedGermanLocale german;
    ASSERT_TRUE(german.switched());
    PublishSwitches switches = url("mqtt://broker/lab");
    switches.interval = "0.25";
    PublishSettings settings;
    EXPECT_EQ(publishSettingsFrom(switches, nullptr, settings), "");
    EXPECT_DOUBLE_EQ(settings.intervalSeconds, 0.25);
    switches.interval = "0.1";
    EXPECT_EQ(publishSettingsFrom(switches, nullptr, settings), "");
    EXPECT_DOUBLE_EQ(settings.intervalSeconds, 0.1);
}

TEST(PublishSettings, TheSameHostAndTopicGiveTheSameIdsWhateverThePort) {
    PublishSettings a, b, c, d;
    ASSERT_EQ(publishSettingsFrom(url("mqtt://broker/lab/b3"), nullptr, a), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtts://anna@broker:8884/lab/b3"), nullptr, b), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtt://broker/lab/b4"), nullptr, c), "");
    ASSERT_EQ(publishSettingsFrom(url("mqtt://other/lab/b3"), nullptr, d), "");
    EXPECT_EQ(publisherDigest(a), publisherDigest(b));
    EXPECT_NE(publisherDigest(a), publisherDigest(c));
    EXPECT_NE(publisherDigest(a), publisherDigest(d));
    EXPECT_EQ(publisherDigest(a).size(), 12u);
    EXPECT_EQ(brokerAddress(a), "broker:1883");
    PublishSettings v6;
    ASSERT_EQ(publishSettingsFrom(url("mqtt://[::1]/lab"), nullptr, v6), "");
    EXPECT_EQ(brokerAddress(v6), "[::1]:1883");
}

}  // namespace
