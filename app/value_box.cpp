#include "value_box.h"

#include <cmath>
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

// What the size of a text depends on. A line's height does not depend on its
// characters: for the height alone, the number of lines. For the width too,
// the text with every digit a zero: the digits of the box's fonts are equally
// wide, so one answer holds for every reading of that shape, and the font
// does not change as the digits do.
wxString shapeOf(const wxString& text, bool wholeWidth) {
    if (!wholeWidth) return wxString('\n', lineCount(text) - 1);
    wxString shape = text;
    for (auto c = shape.begin(); c != shape.end(); ++c)
        if (*c >= '0' && *c <= '9') *c = '0';
    return shape;
}

// The largest point size up to `pointSize` at which `text` stands whole in the
// box at the user's text scale: the given size itself unless the user's
// scale or default font makes its lines taller than the box, or, where
// `wholeWidth` asks for it, a line wider than the box, which would wrap onto
// a line the box hides. The answer is kept per size, shape of the text and
// room (the box grows on a display of a larger scale).
int fittingPointSize(const wxTextCtrl& valueText, const wxString& text, int pointSize, bool wholeWidth) {
    static std::map<std::tuple<int, wxString, int, int>, int> fitted;
    const wxSize room = valueText.GetClientSize() - wxSize(2 * BOX_FRAME, 2 * BOX_FRAME);
    const auto key = std::make_tuple(pointSize, shapeOf(text, wholeWidth), wholeWidth ? room.x : 0, room.y);
    if (const auto known = fitted.find(key); known != fitted.end()) return known->second;

    const wxFont font = largestFittingFont(valueBoxFont(pointSize), [&](const wxFont& candidate) {
        int width = 0, height = 0;
        valueText.GetTextExtent(wholeWidth ? shapeOf(text, true) : text, &width, &height, nullptr, nullptr, &candidate);
        return height <= room.y && (!wholeWidth || width <= room.x);
    });
    return fitted[key] = font.GetPointSize();
}

// Puts `text` into the box at its fitting font, touching the box only where
// it shows something else: every change of the box's text reaches a screen
// reader as a deletion and an insertion, and a reading that stays the same
// from one tick to the next must not be announced anew ten times a second.
void showInBox(wxTextCtrl& valueText, const wxString& text, int pointSize, const wxString& sizingText,
               bool wholeWidth = false) {
    const wxFont font = valueBoxFont(fittingPointSize(valueText, sizingText, pointSize, wholeWidth));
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

void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level,
                 const QuantityChoice* quantity) {
    if (quantity && quantity->radio.GetValue()) {
        // The raw value the level was made of, whole again as rawText gives it.
        const double raw = std::round(static_cast<double>(level) * static_cast<double>(ADC_FULL_SCALE));
        const wxString text =
            wxString::FromUTF8(quantityText(quantity->quantity, quantityOfRaw(quantity->quantity, raw)));
        // One line as the volts are, so sized alike; a long number or unit
        // could be wider than the box, which the volts never are.
        showInBox(valueText, text, VALUE_POINT_SIZE, text, true);
        voltRadio.SetValue(false);
        rawRadio.SetValue(false);
        return;
    }
    // Both units' texts are one line: either one sizes the font.
    const wxString sizingText = voltText(level);
    if (rawRadio.GetValue()) voltRadio.SetValue(false);
    if (voltRadio.GetValue()) {
        showInBox(valueText, voltText(level), VALUE_POINT_SIZE, sizingText);
        rawRadio.SetValue(false);
    } else {
        showInBox(valueText, rawText(level), VALUE_POINT_SIZE, sizingText);
        rawRadio.SetValue(true);
    }
}
