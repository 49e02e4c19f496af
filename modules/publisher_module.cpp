// The module that publishes to an MQTT broker: the publisher of publish/,
// with libmosquitto and OpenSSL.
#include "publisher_module.h"

MakePublisher pegelblick_publisher_maker(std::string& failure) {
    return publisherMaker(failure);
}
