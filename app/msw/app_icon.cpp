// The application icon on Windows.
#include "app_icon.h"

// The resource script names the icon "icon" and holds every size.
wxIconBundle appIconBundle() {
    return wxIconBundle("icon", nullptr);
}
