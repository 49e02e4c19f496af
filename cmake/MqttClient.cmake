# The MQTT client library, Eclipse Paho MQTT C with its asynchronous API and
# TLS (paho-mqtt3as), as one target, pegelblick_mqtt_client, whatever the
# platform. On Linux it is Debian's package; for Windows it is the static
# build of tools/build-mqtt-msw (Paho and OpenSSL 3), whose prefix comes in
# PEGELBLICK_MQTT_PREFIX.
add_library(pegelblick_mqtt_client INTERFACE)

if(NOT WIN32)
  find_package(eclipse-paho-mqtt-c REQUIRED)
  target_link_libraries(pegelblick_mqtt_client INTERFACE eclipse-paho-mqtt-c::paho-mqtt3as)
  return()
endif()

set(PEGELBLICK_MQTT_PREFIX "" CACHE PATH "Paho MQTT C and OpenSSL for Windows (the folder tools/build-mqtt-msw prints)")
if(NOT PEGELBLICK_MQTT_PREFIX)
  message(FATAL_ERROR "PEGELBLICK_MQTT_PREFIX is not set: pass -DPEGELBLICK_MQTT_PREFIX=\"$(tools/build-mqtt-msw)\"")
endif()

# The prefix lies outside the cross sysroot, so the libraries are named by
# their paths rather than searched for.
set(mqtt_libraries "")
foreach(library paho-mqtt3as-static ssl crypto)
  set(file ${PEGELBLICK_MQTT_PREFIX}/lib/lib${library}.a)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: PEGELBLICK_MQTT_PREFIX is not a prefix of tools/build-mqtt-msw")
  endif()
  list(APPEND mqtt_libraries ${file})
endforeach()
target_include_directories(pegelblick_mqtt_client SYSTEM INTERFACE ${PEGELBLICK_MQTT_PREFIX}/include)
# What Paho and OpenSSL take from the system: sockets, the certificate store,
# the screen for random seeds, UUIDs.
target_link_libraries(pegelblick_mqtt_client INTERFACE ${mqtt_libraries} ws2_32 crypt32 gdi32 rpcrt4)
