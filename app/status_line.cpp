#include "status_line.h"

std::vector<wxString> statusLines(const wxString& text, int room, const std::function<int(const wxString&)>& widthOf) {
    if (widthOf(text) <= room) return {text};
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
