#include "value_box.h"

#include "value_text.h"

namespace {

wxFont valueBoxFont(int pointSize) {
    return wxFont(wxFontInfo(pointSize));
}

}  // namespace

void showBoardNotFound(wxTextCtrl& valueText) {
    valueText.SetValue("");
    valueText.SetFont(valueBoxFont(MESSAGE_POINT_SIZE));
    valueText.SetValue(VALUE_BOARD_NOT_FOUND);
}

void showReading(wxTextCtrl& valueText, wxRadioButton& voltRadio, wxRadioButton& rawRadio, float level) {
    valueText.SetValue("");
    valueText.SetFont(valueBoxFont(VALUE_POINT_SIZE));
    if (rawRadio.GetValue()) voltRadio.SetValue(false);
    if (voltRadio.GetValue()) {
        valueText.SetValue(voltText(level));
        rawRadio.SetValue(false);
    } else {
        valueText.SetValue(rawText(level));
        rawRadio.SetValue(true);
    }
}
