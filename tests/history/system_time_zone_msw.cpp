// Windows programs take local time from the system's time zone, which wine
// sets from the TZ the test runs with. The C runtime would read TZ itself
// first, in a form of its own that takes "Europe/Berlin" for UTC; so it is
// cleared from the program's environment before any test, as it is on
// Windows, where nobody sets it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SystemTimeZone : public testing::Environment {
public:
    void SetUp() override { _putenv("TZ="); }
};

testing::Environment* const systemTimeZone = testing::AddGlobalTestEnvironment(new SystemTimeZone);

}  // namespace
