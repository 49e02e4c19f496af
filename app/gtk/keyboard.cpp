// Keyboard navigation on GTK: the toolkit's own.
#include "keyboard.h"

// GTK navigates among any window's controls by itself.
void navigateAmongControls(wxFrame&) {}
