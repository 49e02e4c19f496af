// Kept apart from the publisher, so that the window's program reports as the
// publisher does without linking the MQTT client library.
#include <cstdio>

#include "publisher.h"

void reportOnStandardError(const std::string& line) {
    std::fprintf(stderr, "pegelblick: %s\n", line.c_str());
    std::fflush(stderr);
}
