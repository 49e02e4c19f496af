#include "status_line.h"

std::vector<wxString> statusLines(const wxString& text, int room, const std::function<int(const wxString&)>& widthOf) {
    if (widthOf(text) <= room) return {text};
    // Two parts joined by a dash between blanks (the status and an alarm)
    // break after the dash where each part fits on its line.
    const wxString dash = wxString::FromUTF8(" \xE2\x80\x93 ");
    if (const size_t at = text.find(dash); at != wxString::npos) {
        const wxString first = text.substr(0, at + 2).Strip(wxString::both);
        const wxString second = text.substr(at + dash.length()).Strip(wxString::both);
        if (widthOf(first) <= room && widthOf(second) <= room) return {first, second};
    }
    // The break that leaves the shorter second line: the first line takes as
    // much as fits. A blank before a lone "!" or "?" keeps it with its word.
    for (size_t blank = text.rfind(' '); blank != wxString::npos && blank > 0; blank = text.rfind(' ', blank - 1)) {
        const wxString first = text.substr(0, blank), second = text.substr(blank + 1);
        if (second.length() == 1 && wxIspunct(second[0])) continue;
        if (first.Strip(wxString::both).empty()) break;
        if (widthOf(first) <= room) {
            if (widthOf(second) <= room) return {first, second};
            break;
        }
    }
    return {};
}
