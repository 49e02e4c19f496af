#include <unistd.h>

#include <climits>
#include <string>

#include "machine_name.h"

std::string machineName() {
    // HOST_NAME_MAX is 64 on Linux; a longer name is cut, without its NUL.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}
