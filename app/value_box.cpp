#include "value_box.h"

#include <map>
#include <tuple>

#include "fitting_font.h"
#include "value_text.h"

namespace {

// The room for the lines is the box's client area less a frame of one pixel
// on each side, on every port (GTK draws its frame there).
constexpr int BOX_FRAME = 1;

wxFont valueBoxFont(int pointSize) {
    return wxFont(wxFontInfo(pointSize));
}

// Fonts compared by what they look like: on Windows a window's font is made
// for the display the window stands on, and may differ in pixels from a new
// font of the same size.
bool looksAlike(const wxFont& a, const wxFont& b) {
    return a.GetPointSize() == b.GetPointSize() && a.GetFaceName() == b.GetFaceName() &&
           a.GetWeight() == b.GetWeight() && a.GetStyle() == b.GetStyle();
}

int lineCount(const wxString& text) {
    return 1 + static_cast<int>(text.Freq('\n'));
}

// The largest point size up to `pointSize` at which `text` stands whole in the
// box at the user's text scale: the given size itself unless the user's
// scale or default font makes its lines taller than the box. A line's height
// does not depend on its characters, so the answer is kept per size, number
// of lines and room (the box grows on a display of a larger scale).
int fittingPointSize(const wxTextCtrl& valueText, const wxString& text, int pointSize) {
    static std::map<std::tuple<int, int, int>, int> fitted;
    const int room = valueText.GetClientSize().y - 2 * BOX_FRAME;
    const auto key = std::make_tuple(pointSize, lineCount(text), room);
    if (const auto known = fitted.find(key); known != fitted.end()) return known->second;

    const wxFont font = largestFittingFont(valueBoxFont(pointSize), [&](const wxFont& candidate) {
        int height = 0;
        valueText.GetTextExtent(text, nullptr, &height, nullptr, nullptr, &candidate);
        return height <= room;
    });
    return fitted[key] = font.GetPointSize();
}

// Puts `text` into the box at its fitting font, touching the box only where
// it shows something else: every change of the box's text reaches a screen
// reader as a deletion and an insertion, and a reading that stays the same
// from one tick to the next must not be announced anew ten times a second.
void showInBox(wxTextCtrl& valueText, const wxString& text, int pointSize, const wxString& sizingText) {
    const wxFont font = valueBoxFont(fittingPointSize(valueText, sizingText, pointSize));
    if (!looksAlike(valueText.GetFont(), font)) {
        valueText.SetValue("");
        valueText.SetFont(font);
    }
    if (valueText.GetValue() != text) valueText.SetValue(text);
}

}  // namespace

void showBoardNotFound(wxTextCtrl& valueText) {
    showInBox(valueText, VALUE_BOARD_NOT_FOUND, MESSAGE_POINT_SIZE, VALUE_BOARD_NOT_FOUND);
}

void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level) {
    if (rawRadio.GetValue()) voltRadio.SetValue(false);
    // Both units' texts are one line: either one sizes the font.
    const wxString sizingText = voltText(level);
    if (voltRadio.GetValue()) {
        showInBox(valueText, voltText(level), VALUE_POINT_SIZE, sizingText);
        rawRadio.SetValue(false);
    } else {
        showInBox(valueText, rawText(level), VALUE_POINT_SIZE, sizingText);
        rawRadio.SetValue(true);
    }
}
