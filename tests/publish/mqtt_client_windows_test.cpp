// The MQTT client library as the Windows programs link it: static, with
// OpenSSL, and with the network thread of its own that keeps connecting,
// reconnecting and sending off the caller's thread (a build without thread
// support refuses to start it).
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <string>

#include "system_trust_store.h"

namespace {

TEST(MqttClient, RunsItsOwnNetworkThreadAndTakesTheSystemsRootsForTls) {
    ASSERT_EQ(mosquitto_lib_init(), MOSQ_ERR_SUCCESS);
    mosquitto* client = mosquitto_new("pegelblick-test", false, nullptr);
    ASSERT_NE(client, nullptr);

    const std::string roots = systemTrustStoreFile();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(mosquitto_tls_set(client, roots.c_str(), nullptr, nullptr, nullptr, nullptr), MOSQ_ERR_SUCCESS);
    ASSERT_EQ(mosquitto_loop_start(client), MOSQ_ERR_SUCCESS);
    // The thread ends once the client is disconnected, whether it was ever
    // connected or not; without that, stopping it would wait for ever.
    EXPECT_EQ(mosquitto_disconnect(client), MOSQ_ERR_NO_CONN);
    EXPECT_EQ(mosquitto_loop_stop(client, false), MOSQ_ERR_SUCCESS);

    mosquitto_destroy(client);
    EXPECT_EQ(mosquitto_lib_cleanup(), MOSQ_ERR_SUCCESS);
}

}  // namespace
