// The machine's host name, for the ids and the name a publisher gives
// itself: gethostname on POSIX, the computer's DNS host name on Windows.
#pragma once

#include <string>

// "unknown" when the system names none.
std::string machineName();
