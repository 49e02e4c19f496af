#include "value_box.h"

#include <map>
#include <utility>

#include "fitting_font.h"
#include "value_text.h"

namespace {

// GTK draws a frame of one pixel round the box's text; what the frame encloses
// is the room for the lines.
constexpr int BOX_FRAME = 1;

wxFont valueBoxFont(int pointSize) {
    return wxFont(wxFontInfo(pointSize));
}

int lineCount(const wxString& text) {
    return 1 + static_cast<int>(text.Freq('\n'));
}

// The largest point size up to `pointSize` at which `text` stands whole in the
// box at the user's text scale: the given size itself unless the user's
// scale or default font makes its lines taller than the box. A line's height
// does not depend on its characters, so the answer is kept per size and
// number of lines.
int fittingPointSize(const wxTextCtrl& valueText, const wxString& text, int pointSize) {
    static std::map<std::pair<int, int>, int> fitted;
    const auto key = std::make_pair(pointSize, lineCount(text));
    if (const auto known = fitted.find(key); known != fitted.end()) return known->second;

    const int room = valueText.GetClientSize().y - 2 * BOX_FRAME;
    const wxFont font = largestFittingFont(valueBoxFont(pointSize), [&](const wxFont& candidate) {
        int height = 0;
        valueText.GetTextExtent(text, nullptr, &height, nullptr, nullptr, &candidate);
        return height <= room;
    });
    return fitted[key] = font.GetPointSize();
}

void setFittingFont(wxTextCtrl& valueText, const wxString& text, int pointSize) {
    valueText.SetFont(valueBoxFont(fittingPointSize(valueText, text, pointSize)));
}

}  // namespace

void showBoardNotFound(wxTextCtrl& valueText) {
    valueText.SetValue("");
    setFittingFont(valueText, VALUE_BOARD_NOT_FOUND, MESSAGE_POINT_SIZE);
    valueText.SetValue(VALUE_BOARD_NOT_FOUND);
}

void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level) {
    valueText.SetValue("");
    // Both units' texts are one line: either one sizes the font.
    setFittingFont(valueText, voltText(level), VALUE_POINT_SIZE);
    if (rawRadio.GetValue()) voltRadio.SetValue(false);
    if (voltRadio.GetValue()) {
        valueText.SetValue(voltText(level));
        rawRadio.SetValue(false);
    } else {
        valueText.SetValue(rawText(level));
        rawRadio.SetValue(true);
    }
}
