// Right clicks on disabled controls on Windows.
#include "disabled_controls_menu.h"

// Nothing is added here: the menu opens from the enabled controls, the
// window's free area and the keyboard.
void openContextMenuOnDisabledControls(wxWindow&) {}
