// The broker, subscriber and certificates that the publishing tests stand
// on, checked where those tests rely on them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_program.h"
#include "mqtt_broker.h"
#include "mqtt_subscriber.h"
#include "test_certificates.h"

using namespace std::chrono_literals;

namespace {

// Both topic and payload must match exactly; QoS and the retained flag are ignored. An empty list
// gives false, so waitFor can call this repeatedly from before the first arrival, and a message
// delivered twice at QoS 1 does no harm.
bool holds(const std::vector<MqttMessage>& messages, const std::string& topic, const std::string& payload) {
    for (const MqttMessage& m : messages)
        if (m.topic == topic && m.payload == payload) return true;
    return false;
}

}  // namespace

TEST(MqttFixture, DeliversAQos1MessageFromMosquittoPub) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    ASSERT_NE(broker.port(), 0);
    // The subscription must be granted before the publish: the message is not retained and no
    // session queues it, so a later subscriber would never see it.
    MqttSubscriber subscriber(broker, "lab/#");
    ASSERT_TRUE(subscriber.ready()) << subscriber.log();

    // A payload with what JSON must escape and a multi-byte character.
    const std::string payload = "{\"volts\":1.802}\n\"Pegel\" \xc3\xbc";
    std::string problems;
    ASSERT_TRUE(publishMqttMessage(broker, "lab/bench3/reading", payload, 1, false, {}, &problems)) << problems;
    // A successful publish only means that the broker acknowledged the message. Waiting for its
    // arrival here also keeps front() below from being called on an empty vector.
    ASSERT_TRUE(subscriber.waitForCount("lab/bench3/reading", 1)) << subscriber.log();
    const MqttMessage message = subscriber.messagesOn("lab/bench3/reading").front();
    EXPECT_EQ(message.payload, payload);
    EXPECT_EQ(message.qos, 1);
    EXPECT_FALSE(message.retained);
    EXPECT_TRUE(subscriber.malformedLines().empty());
}

// What a broker killed in a crash and started again must still hold: the
// message queued for a persistent session that was offline, and a retained one.
TEST(MqttFixture, PersistenceOutlivesAKilledBroker) {
    MqttBrokerOptions options;
    // Without this, savedEverything() returns false at once and the test stops there.
    options.persistence = true;
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    MqttClientOptions persistent;
    persistent.clientId = "fixture-test-subscriber";
    {
        // The first connection creates the session and its subscription, so it must be ready
        // before it stops. Being offline afterwards makes the broker queue the next message
        // instead of delivering it.
        MqttSubscriber away(broker, "lab/#", persistent);
        ASSERT_TRUE(away.ready()) << away.log();
        ASSERT_TRUE(away.stop());
    }
    ASSERT_TRUE(publishMqttMessage(broker, "lab/queued", "while away", 1));
    ASSERT_TRUE(publishMqttMessage(broker, "lab/status", "online", 1, true));
    const int port = broker.port();

    ASSERT_TRUE(broker.savedEverything()) << broker.log();
    ASSERT_TRUE(broker.kill());
    EXPECT_FALSE(acceptsConnections(port));
    ASSERT_TRUE(broker.restart()) << broker.log();
    EXPECT_EQ(broker.port(), port);

    MqttSubscriber back(broker, "lab/#", persistent);
    // The filter also matches lab/status, so the retained message may arrive here too. The
    // predicate looks through everything received and does not depend on the order.
    EXPECT_TRUE(back.waitFor([](auto& m) { return holds(m, "lab/queued", "while away"); })) << back.log();
    std::string problems;
    // This client connects without the persistent id, so its answer comes from the broker's
    // retained messages and not from the session's queue.
    const std::optional<MqttMessage> retained = retainedMessage(broker, "lab/status", {}, &problems);
    ASSERT_TRUE(retained.has_value()) << problems << broker.log();
    EXPECT_EQ(retained->payload, "online");
    EXPECT_TRUE(retained->retained);
}

TEST(MqttFixture, LetsInOnlyItsUsersWithTheirPasswords) {
    MqttBrokerOptions options;
    options.users = {{"bench", "r1ght-pass"}, {"other", "x"}};
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();

    struct Case {
        const char* name;
        std::string user, password;
        bool admitted;
    };
    const Case cases[] = {
        {"the right password", "bench", "r1ght-pass", true},
        {"a wrong password", "bench", "wrong-pass", false},
        {"another user's password", "bench", "x", false},
        {"no user at all", "", "", false},
    };
    for (const Case& c : cases) {
        MqttClientOptions client;
        // An empty user leaves out both -u and -P, so the last case connects anonymously.
        client.user = c.user;
        client.password = c.password;
        MqttSubscriber subscriber(broker, "lab/#", client);
        EXPECT_EQ(subscriber.ready(), c.admitted) << c.name << "\n" << subscriber.log();
        if (!c.admitted) {
            // Not becoming ready could also mean a lost connection or a time-out; the client's own
            // error text pins it to the refused login.
            EXPECT_NE(subscriber.errors().find("not authorised"), std::string::npos) << c.name << subscriber.log();
        }
    }
}

TEST(MqttFixture, TlsTrustsOnlyTheTestCa) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.made) << certificates.problems;
    MqttBrokerOptions options;
    options.tls = MqttTlsFiles{certificates.caCert, certificates.serverCert, certificates.serverKey};
    MqttBroker broker(options);
    ASSERT_TRUE(broker.ready()) << broker.log();
    ASSERT_NE(broker.tlsPort(), 0);
    ASSERT_NE(broker.tlsPort(), broker.port());

    MqttClientOptions trusting;
    // Setting the CA file also switches the client to tlsPort() and to the host name localhost,
    // which the server's certificate must therefore carry.
    trusting.caFile = certificates.caCert;
    MqttSubscriber subscriber(broker, "lab/#", trusting);
    ASSERT_TRUE(subscriber.ready()) << subscriber.log() << broker.log();
    std::string problems;
    ASSERT_TRUE(publishMqttMessage(broker, "lab/tls", "sealed", 1, false, trusting, &problems)) << problems;
    EXPECT_TRUE(subscriber.waitFor([](auto& m) { return holds(m, "lab/tls", "sealed"); })) << subscriber.log();

    MqttClientOptions other;
    // Only the CA differs from the client above, so the failed handshake comes down to trust.
    other.caFile = certificates.otherCaCert;
    MqttSubscriber refused(broker, "lab/#", other);
    EXPECT_FALSE(refused.ready()) << refused.log();
    EXPECT_NE(refused.log().find("certificate verify failed"), std::string::npos) << refused.log();

    // The certificate for another name is the CA's own, so that only its
    // name can make a client refuse it.
    for (const std::string& name : {std::string("wrong.example"), std::string("localhost")}) {
        ChildProgram verify(ChildLaunch{
            {"openssl", "verify", "-CAfile", certificates.caCert, "-verify_hostname", name, certificates.wrongNameCert},
            {},
            0,
            {}});
        // openssl verify exits with 0 when chain and name are accepted and with 2 when
        // verification fails: wrong.example gives 0, localhost gives 2. A time-out yields no
        // status, which equals neither.
        EXPECT_EQ(verify.waitWithin(10s), name == "localhost" ? 2 : 0) << name << verify.output() << verify.errors();
    }
}
