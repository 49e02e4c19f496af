// What the history window tests look for in a window: its controls of a
// kind, its texts, and the trace's pixels on the screen.
#pragma once

#include <wx/wx.h>

#include <string>
#include <vector>

template <typename T>
void collect(wxWindow* window, std::vector<T*>& found) {
    if (auto* match = dynamic_cast<T*>(window)) found.push_back(match);
    for (wxWindow* child : window->GetChildren()) collect(child, found);
}

// The first control of a kind, or null.
template <typename T>
T* findIn(wxWindow* window) {
    std::vector<T*> found;
    collect(window, found);
    return found.empty() ? nullptr : found.front();
}

// A pixel of the red trace, not of the grid, the gaps, the mark or the labels.
inline bool isTrace(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90;
}

// Every label of a window, as a screen reader reads them.
inline std::vector<std::string> labelsOf(wxWindow* window) {
    std::vector<wxStaticText*> texts;
    collect(window, texts);
    std::vector<std::string> found;
    for (wxStaticText* text : texts) found.push_back(text->GetLabel().utf8_string());
    return found;
}

// The label that starts with `start`, or a text saying there is none.
inline std::string labelStarting(wxWindow* window, const std::string& start) {
    for (const std::string& label : labelsOf(window))
        if (label.rfind(start, 0) == 0) return label;
    return "no label " + start;
}
