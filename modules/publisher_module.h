// The module that publishes to an MQTT broker, with libmosquitto and OpenSSL.
#pragma once

#include <string>

#include "module_entries.h"
#include "reading_publisher.h"

constexpr const char* PUBLISHER_MODULE = "mqtt-publisher.so";
extern "C" PEGELBLICK_MODULE_ENTRY MakePublisher pegelblick_publisher_maker(std::string& failure);
constexpr const char* PUBLISHER_ENTRY = "pegelblick_publisher_maker";
