#include "main_frame.h"

#include <algorithm>

#include "accessibility.h"
#include "app_icon.h"
#include "board_link.h"
#include "chart_geometry.h"
#include "fitting_font.h"
#include "keyboard.h"
#include "status_line.h"
#include "toolkit_quirks.h"
#include "value_text.h"

namespace {

constexpr int FRAME_WIDTH = 300;
constexpr int FRAME_HEIGHT = 330;
constexpr int BORDER = 5;

constexpr int CHART_BAND_HEIGHT = 148;

const wxSize VALUE_BOX_SIZE(246, 45);
const wxSize BUTTON_SIZE(70, 25);

// The generic status bar keeps this much room each side of its text, and
// draws its size grip, as wide as the bar is high, over the field's end: two
// pixels more than the field's height, and one more as the text starts a
// pixel further in.
constexpr int STATUS_TEXT_MARGIN = 4;
constexpr int STATUS_GRIP_BEYOND_FIELD = 3;

// A button's edge, and the least room between its label and its sides.
constexpr int BUTTON_EDGE = 1;
constexpr int BUTTON_LABEL_MARGIN = 4;

// A one-row grid holding a pair of controls side by side, or three.
wxGridSizer* newControlRow(int columns = 2) {
    return new wxGridSizer(1, columns, 0, 0);
}

void scaleControlRow(wxGridSizer& row, const DisplayScale& scale) {
    row.SetMinSize(wxSize(scale.px(FRAME_WIDTH), -1));
    for (wxSizerItem* item : row.GetChildren()) item->SetBorder(scale.px(BORDER));
}

// A control whose size the layout fixes, at the display's scale.
void scaleFixedSize(wxWindow& control, const wxSize& given, const DisplayScale& scale, bool fixMaximum) {
    const wxSize size(scale.px(given.x), scale.px(given.y));
    control.SetMinSize(size);
    if (fixMaximum) control.SetMaxSize(size);
    control.SetSize(size);
}

// At a large text scale the radio buttons grow taller than the band between
// the value box and the chart field; their labels then get the largest
// smaller font at which the row stands clear of the field.
void keepRadioRowAboveChart(wxFrame& frame, const std::vector<wxRadioButton*>& radios, int chartTop) {
    largestFittingFont(radios.front()->GetFont(), [&](const wxFont& font) {
        int bottom = 0;
        for (wxRadioButton* radio : radios) radio->SetFont(font);
        frame.Layout();
        for (const wxRadioButton* radio : radios) bottom = std::max(bottom, radio->GetRect().GetBottom());
        return bottom < chartTop;
    });
}

// The height of a line of text in `window` at `font`, in pixels.
int lineHeight(const wxWindow& window, const wxFont& font) {
    int height = 0;
    window.GetTextExtent("Mg", nullptr, &height, nullptr, nullptr, &font);
    return height;
}

// With a quantity the row holds three radio buttons, each in a third of its
// width. The width a label needs at a font is its text's width there beside
// the indicator: GTK answers a button's best size for the font it last drew
// with, not for one just set. So the indicator's width is measured once,
// before any font here changes.
int radioIndicatorWidth(const wxRadioButton& radio) {
    return radio.GetBestSize().x - radio.GetTextExtent(radio.GetLabel()).x;
}

int labelWidth(const wxRadioButton& radio, const wxString& label, const wxFont& font) {
    int width = 0;
    radio.GetTextExtent(label, &width, nullptr, nullptr, nullptr, &font);
    return width;
}

// At a large text scale "Spannung" and "10Bit-Wert" get the largest font, no
// smaller than a readable one, at which each stands in its third of the row.
void keepRadioLabelsInColumns(wxRadioButton& volt, wxRadioButton& raw, int indicator, int column,
                              const DisplayScale& scale) {
    const wxFont font = largestReadableFittingFont(
        volt.GetFont(),
        [&](const wxFont& candidate) {
            return indicator + std::max(labelWidth(volt, volt.GetLabel(), candidate),
                                        labelWidth(raw, raw.GetLabel(), candidate)) <=
                   column;
        },
        [&](const wxFont& candidate) { return lineHeight(volt, candidate); }, scale.px(SMALLEST_READABLE_LINE_HEIGHT));
    if (font == volt.GetFont()) return;
    volt.SetFont(font);
    raw.SetFont(font);
}

// The quantity's name may be longer than its third of the row: its label is
// then cut short with an ellipsis, in the row's font, since a smaller one
// would soon be too small to read. A screen reader and the button's tooltip
// keep the whole name.
void keepQuantityLabelInColumn(wxRadioButton& radio, const wxString& name, const wxFont& rowFont, int indicator,
                               int column) {
    radio.SetFont(rowFont);
    radio.SetLabel(name);
    radio.UnsetToolTip();
    if (indicator + labelWidth(radio, name, rowFont) <= column) return;
    wxClientDC dc(&radio);
    dc.SetFont(rowFont);
    radio.SetLabel(wxControl::Ellipsize(name, dc, wxELLIPSIZE_END, column - indicator));
    radio.SetToolTip(name);
    setAccessibleName(radio, name);
}

// The status bar's texts at the user's text size, which the fixed window was
// not drawn for. The bar stays as high as its first font made it, and its
// size grip, as wide as the bar is high, takes that much more of the field:
// where the texts do not fit on one line beside it, the grip goes. The texts
// keep the user's font where each fits on one line, or on two within the
// field's height; else they get the largest smaller font at which they do,
// but never a smaller one than at the standard text size. Where even that
// needs more height, the bar grows to hold two lines of it.
void keepStatusTextsReadable(wxFrame& frame, wxStatusBar& statusBar, const DisplayScale& scale,
                             const std::vector<wxString>& texts) {
    const size_t mostLines = statusLineWraps() ? 2 : 1;
    const wxFont userFont = statusBar.GetFont();
    const double smallestPoints = userFont.GetFractionalPointSize() / userTextScale(statusBar);
    // Fitted again once the grip has gone or the bar has grown.
    for (int attempt = 0; attempt < 3; ++attempt) {
        wxRect field;
        statusBar.GetFieldRect(0, field);
        int room = field.width - 2 * scale.px(STATUS_TEXT_MARGIN);
        if (statusBar.HasFlag(wxSTB_SIZEGRIP)) room -= field.height + scale.px(STATUS_GRIP_BEYOND_FIELD);
        const auto linesNeeded = [&](const wxFont& font) {
            size_t most = 0;
            for (const wxString& text : texts) {
                const std::vector<wxString> lines = statusLines(text, room, [&](const wxString& line) {
                    int width = 0;
                    statusBar.GetTextExtent(line, &width, nullptr, nullptr, nullptr, &font);
                    return width;
                });
                if (lines.empty()) return mostLines + 1;
                most = std::max(most, lines.size());
            }
            return most;
        };
        const auto fits = [&](const wxFont& font) {
            const size_t lines = linesNeeded(font);
            return lines <= mostLines && int(lines) * lineHeight(statusBar, font) <= field.height;
        };

        wxFont font = userFont;
        if (attempt == 0 && linesNeeded(font) > 1 && giveStatusTextTheWholeField(statusBar)) continue;
        while (!fits(font)) {
            wxFont smaller = font;
            smaller.SetPointSize(font.GetPointSize() - 1);
            if (smaller.GetFractionalPointSize() < smallestPoints - 0.01) break;
            font = smaller;
        }
        if (font != statusBar.GetFont()) statusBar.SetFont(font);
        const size_t lines = std::min(linesNeeded(font), mostLines);
        const int missing = int(lines) * lineHeight(statusBar, font) - field.height;
        if (missing <= 0) return;
        statusBar.SetSize(statusBar.GetSize() + wxSize(0, missing));
        frame.SendSizeEvent();
    }
}

// And the Start and Stop buttons, whose labels would run over their edges:
// both labels get the largest font at which each stands inside its button,
// clear of the edge, with room at the sides.
void keepButtonLabelsInside(wxButton& start, wxButton& stop, const DisplayScale& scale) {
    const wxFont font = largestReadableFittingFont(
        start.GetFont(),
        [&](const wxFont& candidate) {
            for (const wxButton* button : {&start, &stop}) {
                int width = 0, height = 0;
                button->GetTextExtent(button->GetLabel(), &width, &height, nullptr, nullptr, &candidate);
                const wxSize size = button->GetSize();
                if (width > size.x - 2 * scale.px(BUTTON_LABEL_MARGIN) || height > size.y - 2 * scale.px(BUTTON_EDGE))
                    return false;
            }
            return true;
        },
        [&](const wxFont& candidate) { return lineHeight(start, candidate); }, scale.px(SMALLEST_READABLE_LINE_HEIGHT));
    if (font == start.GetFont()) return;
    start.SetFont(font);
    stop.SetFont(font);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, MyFrameBase)
    EVT_TIMER(ID_TIMER, MyFrame::OnTimer)
    EVT_BUTTON(ID_START, MyFrame::OnStart)
    EVT_BUTTON(ID_STOP, MyFrame::OnStop)
    EVT_PAINT(MyFrame::OnPaint)
    EVT_CLOSE(MyFrame::OnClose)
wxEND_EVENT_TABLE();
// clang-format on

MyFrame::MyFrame(const wxString& title, const std::optional<Quantity>& quantity) : m_quantity(quantity) {
    Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame");
    SetIcons(appIconBundle());
    // 96 where the toolkit scales whole windows itself, the display's dpi elsewhere.
    m_scale = DisplayScale{FromDIP(STANDARD_DPI)};

    m_timer = new wxTimer(this, ID_TIMER);

    // The status bar takes the frame's width when it is made, and its text is
    // fitted to that width before any resize reaches it.
    SetFrameSize();

    m_statusBar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");

    // One column: spacer, value box, radio row, chart band, button row.
    auto* top = new wxFlexGridSizer(1, 0, 0);
    m_topSpacer = top->Add(0, topSpacerHeight(), 1, wxEXPAND, BORDER);

    m_valueText = new wxTextCtrl(this, wxID_ANY, "", wxPoint(-1, 40), VALUE_BOX_SIZE,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL, wxDefaultValidator, "text");
    top->Add(m_valueText, 1, wxALIGN_CENTER_HORIZONTAL, BORDER);

    m_radioRow = newControlRow(m_quantity ? 3 : 2);
    m_voltRadio = new wxRadioButton(this, wxID_ANY, "Spannung", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    "radioButton");
    m_radioRow->Add(m_voltRadio, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    m_rawRadio = new wxRadioButton(this, wxID_ANY, "10Bit-Wert", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "radioButton");
    m_radioRow->Add(m_rawRadio, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    SetQuantityRadio();
    top->Add(m_radioRow, 0, wxEXPAND, BORDER);

    m_chartBand = top->Add(0, CHART_BAND_HEIGHT, 1, wxEXPAND, BORDER);

    m_buttonRow = newControlRow();
    m_startButton =
        new wxButton(this, ID_START, "Start", wxDefaultPosition, BUTTON_SIZE, 0, wxDefaultValidator, "button");
    m_buttonRow->Add(m_startButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    m_stopButton = new wxButton(this, ID_STOP, "Stop", wxDefaultPosition, BUTTON_SIZE, 0, wxDefaultValidator, "button");
    m_stopButton->Disable();
    m_buttonRow->Add(m_stopButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    top->Add(m_buttonRow, 1, wxEXPAND, BORDER);

    SetSizer(top);
    ApplyScale();
    Centre(wxBOTH);
    keepClientAreaWhole(*this, wxSize(FRAME_WIDTH, FRAME_HEIGHT));

    matchRadioButtonsToWindow(Radios());
    m_valueText->Disable();
    m_voltRadio->SetValue(true);

    // Invisible until used: names for screen readers, keyboard shortcuts.
    exposeStatusBar(*m_statusBar);
    setAccessibleName(*m_valueText, VALUE_BOX_ACCESSIBLE_NAME);
    bindShortcuts(*this, ID_COPY_VALUE, ID_HISTORY);
    navigateAmongControls(*this);

    InitChart();
    InitRecording();
    InitHistory();
    InitQuantity();
#ifndef wxHAS_DPI_INDEPENDENT_PIXELS
    Bind(wxEVT_DPI_CHANGED, &MyFrame::OnDpiChanged, this);
#endif

    m_timer->Start(SAMPLING_PERIOD_MS, wxTIMER_CONTINUOUS);
}

wxStatusBar* MyFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
    wxStatusBar* statusBar = newStatusLine(*this, id, style, name);
    statusBar->SetFieldsCount(number);
    return statusBar;
}

void MyFrame::SetFrameSize() {
    const wxSize frame(m_scale.px(FRAME_WIDTH), m_scale.px(FRAME_HEIGHT));
    SetSizeHints(frame, frame);
    // The hints alone resize the frame only later; centring needs the real size now.
    SetSize(frame);
}

void MyFrame::ApplyScale() {
    m_topSpacer->AssignSpacer(wxSize(0, m_scale.px(topSpacerHeight())));
    m_chartBand->AssignSpacer(wxSize(0, m_scale.px(CHART_BAND_HEIGHT)));
    scaleControlRow(*m_radioRow, m_scale);
    scaleControlRow(*m_buttonRow, m_scale);
    scaleFixedSize(*m_valueText, VALUE_BOX_SIZE, m_scale, true);
    scaleFixedSize(*m_startButton, BUTTON_SIZE, m_scale, false);
    scaleFixedSize(*m_stopButton, BUTTON_SIZE, m_scale, false);

    // Before any font of the row changes.
    const int indicator = m_quantityRadio ? radioIndicatorWidth(*m_voltRadio) : 0;
    Layout();
    keepRadioRowAboveChart(*this, Radios(), m_scale.px(PlotRect.y));
    if (m_quantityRadio) {
        // Each in its third of the row, between the borders of its neighbours.
        const int column = m_scale.px(FRAME_WIDTH) / 3;
        keepRadioLabelsInColumns(*m_voltRadio, *m_rawRadio, indicator, column, m_scale);
        keepQuantityLabelInColumn(*m_quantityRadio, wxString::FromUTF8(m_quantity->name), m_voltRadio->GetFont(),
                                  indicator, column);
        Layout();
    }
    keepStatusTextsReadable(*this, *m_statusBar, m_scale, StatusTexts());
    keepButtonLabelsInside(*m_startButton, *m_stopButton, m_scale);
}

// Windows moved the window to a display of another scale. The toolkit has
// made the controls' fonts for it already; the layout and the chart follow.
// Handled here in full, so the toolkit does not resize the window on its own.
void MyFrame::OnDpiChanged(wxDPIChangedEvent& event) {
    const DisplayScale before = m_scale;
    m_scale = DisplayScale{event.GetNewDPI().y};
    SetFrameSize();
    ApplyScale();
    RescaleChart(before);
}

void MyFrame::SetQuantityRadio() {
    if (m_quantity && !m_quantityRadio) {
        // Right after "10Bit-Wert" among the window's children: it joins the
        // group, and follows in the tab order, also when it comes later.
        m_quantityRadio = new wxRadioButton(this, wxID_ANY, wxString::FromUTF8(m_quantity->name), wxDefaultPosition,
                                            wxDefaultSize, 0, wxDefaultValidator, "radioButton");
        m_quantityRadio->MoveAfterInTabOrder(m_rawRadio);
        m_quantityRadio->Enable(m_rawRadio->IsEnabled());
        m_radioRow->SetCols(3);
        m_radioRow->Add(m_quantityRadio, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    } else if (!m_quantity && m_quantityRadio) {
        if (m_quantityRadio->GetValue()) m_voltRadio->SetValue(true);
        m_radioRow->Detach(m_quantityRadio);
        m_quantityRadio->Destroy();
        m_quantityRadio = nullptr;
        m_radioRow->SetCols(2);
    }
}

std::vector<wxRadioButton*> MyFrame::Radios() const {
    std::vector<wxRadioButton*> radios{m_voltRadio, m_rawRadio};
    if (m_quantityRadio) radios.push_back(m_quantityRadio);
    return radios;
}

MyFrame::~MyFrame() {
    // Stopped already by OnClose; deleting it here keeps a frame destroyed
    // any other way from leaving a running timer behind.
    delete m_timer;
}

void MyFrame::OnStart(wxCommandEvent&) {
    StartSampling();
}

void MyFrame::StartSampling() {
    m_startButton->Disable();
    m_stopButton->Enable();
    for (wxRadioButton* radio : Radios()) radio->Disable();
    passFocus(*m_startButton, *m_stopButton);
    if (m_publisher) m_publisher->samplingStarted();
}

void MyFrame::OnStop(wxCommandEvent&) {
    m_startButton->Enable();
    m_stopButton->Disable();
    for (wxRadioButton* radio : Radios()) radio->Enable();
    passFocus(*m_stopButton, *m_startButton);
    // The interval begun goes out now, not at the next Start.
    if (m_publisher) m_publisher->samplingStopped();
}

void MyFrame::OnClose(wxCloseEvent&) {
    m_timer->Stop();
    EndRecording();
    // No tick can use the board any more; give its handle back.
    releaseBoard();
    Destroy();
    // The deferred destroy runs when the toolkit next goes idle; with the
    // timer stopped, nothing else may come to wake it.
    wxWakeUpIdle();
}
