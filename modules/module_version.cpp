// Built into every module (module_entries.h).
#include "module_entries.h"

const char pegelblick_module_version[] = PEGELBLICK_VERSION;
