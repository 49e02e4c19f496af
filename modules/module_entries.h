// What every module of the window's program has: its entries seen from
// outside, and the program's version it was built with. A module of another
// version (an upgrade under a running program) is refused. Each module's
// own entry is declared in its header (x_module.h), on which both the
// module and the program's side build, so their types cannot drift apart.
#pragma once

#define PEGELBLICK_MODULE_ENTRY __attribute__((visibility("default")))

extern "C" PEGELBLICK_MODULE_ENTRY const char pegelblick_module_version[];
constexpr const char* MODULE_VERSION_SYMBOL = "pegelblick_module_version";
