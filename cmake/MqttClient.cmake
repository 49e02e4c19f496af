# The MQTT client library, libmosquitto (with its own network thread and TLS),
# as one target, pegelblick_mqtt_client, whatever the platform. On Linux it
# is Debian's package; for Windows it is the static build of
# tools/build-mqtt-msw (libmosquitto and OpenSSL 3), whose prefix comes in
# PEGELBLICK_MQTT_PREFIX.
add_library(pegelblick_mqtt_client INTERFACE)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
  target_link_libraries(pegelblick_mqtt_client INTERFACE PkgConfig::MOSQUITTO)
  return()
endif()

set(PEGELBLICK_MQTT_PREFIX "" CACHE PATH "libmosquitto and OpenSSL for Windows (the folder tools/build-mqtt-msw prints)")
if(NOT PEGELBLICK_MQTT_PREFIX)
  message(FATAL_ERROR "PEGELBLICK_MQTT_PREFIX is not set: pass -DPEGELBLICK_MQTT_PREFIX=\"$(tools/build-mqtt-msw)\"")
endif()

# The prefix lies outside the cross sysroot, so the libraries are named by
# their paths rather than searched for.
set(mqtt_libraries "")
foreach(library mosquitto ssl crypto)
  set(file ${PEGELBLICK_MQTT_PREFIX}/lib/lib${library}.a)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: PEGELBLICK_MQTT_PREFIX is not a prefix of tools/build-mqtt-msw")
  endif()
  list(APPEND mqtt_libraries ${file})
endforeach()
target_include_directories(pegelblick_mqtt_client SYSTEM INTERFACE ${PEGELBLICK_MQTT_PREFIX}/include)
# Without it the header declares the functions as imported from a DLL.
target_compile_definitions(pegelblick_mqtt_client INTERFACE LIBMOSQUITTO_STATIC)
# What libmosquitto and OpenSSL take from the system: sockets, threads, the
# certificate store, random numbers and the screen for seeds.
target_link_libraries(pegelblick_mqtt_client INTERFACE ${mqtt_libraries} ws2_32 pthread crypt32 bcrypt gdi32)
