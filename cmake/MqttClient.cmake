# The MQTT client library, libmosquitto, as one target for whatever publishes:
# Debian's package on Linux; on Windows the static build that
# tools/build-mqtt-msw caches (PEGELBLICK_MQTT_PREFIX).
add_library(pegelblick_mqtt_client INTERFACE)
if(WIN32)
  if(NOT PEGELBLICK_MQTT_PREFIX)
    message(FATAL_ERROR "PEGELBLICK_MQTT_PREFIX: the prefix tools/build-mqtt-msw prints")
  endif()
  target_include_directories(pegelblick_mqtt_client INTERFACE ${PEGELBLICK_MQTT_PREFIX}/include)
  target_compile_definitions(pegelblick_mqtt_client INTERFACE LIBMOSQUITTO_STATIC)
  target_link_libraries(pegelblick_mqtt_client INTERFACE
    ${PEGELBLICK_MQTT_PREFIX}/lib/libmosquitto_static.a ${PEGELBLICK_MQTT_PREFIX}/lib/libssl.a
    ${PEGELBLICK_MQTT_PREFIX}/lib/libcrypto.a ws2_32 crypt32 bcrypt)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBMOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
  target_link_libraries(pegelblick_mqtt_client INTERFACE PkgConfig::LIBMOSQUITTO)
endif()
