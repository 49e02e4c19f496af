// The toolkit's own texts (the buttons and titles of its stock dialogs, such
// as the save dialog's) in the user's language. The program's own texts are
// not translated, and the C library's locale, which decides how numbers are
// written, is left as it is.
#pragma once

// Loads the toolkit's catalog for the language the environment asks for:
// from the system's locale folder where the toolkit is installed (Linux),
// from "locale" beside the program where it is linked in (Windows).
void useToolkitTranslations();
