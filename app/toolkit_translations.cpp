#include "toolkit_translations.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <clocale>

void useToolkitTranslations() {
    // Searched before the toolkit's own installation prefix, which a
    // statically linked program does not have.
    const wxString besideProgram = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxFileName(besideProgram, "").GetPathWithSep() + "locale");
    // Unlike wxLocale, this leaves the C library's locale as the toolkit
    // set it, but for its messages: GTK's own texts in its dialogs follow
    // them (the toolkit keeps GTK from taking the whole locale). Numbers and
    // dates keep their form.
#ifdef LC_MESSAGES
    std::setlocale(LC_MESSAGES, "");
    // And the character set the messages come in: under the "C" one the C
    // library spells the system's German reasons without their umlauts and ß.
    std::setlocale(LC_CTYPE, "");
#endif
}

void loadToolkitTranslations() {
    if (wxTranslations::Get()) return;
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->AddStdCatalog();
}
