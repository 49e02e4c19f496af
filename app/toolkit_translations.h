// The toolkit's own texts (the buttons and titles of its stock dialogs, such
// as the save dialog's) in the user's language. The program's own texts are
// not translated, and the C library's locale, which decides how numbers are
// written, is left as it is.
#pragma once

// At start, before any thread: GTK's own texts follow the language the
// environment asks for, and the toolkit's catalog is looked for from the
// system's locale folder where the toolkit is installed (Linux), from
// "locale" beside the program where it is linked in (Windows).
void useToolkitTranslations();

// Reads the toolkit's catalog, on the first call only. Its texts appear in
// its dialogs alone, which follow the user's input: the program calls this
// at the first input rather than at every start, where parsing the catalog
// would cost tens of milliseconds and about a megabyte.
void loadToolkitTranslations();
