/*
 * Edits a quantity (name, unit, decimals and calibration points) in a modal dialog and hands it
 * back only on OK. The constructor builds the controls and fills them through Show, which loading
 * a file and clearing the quantity use too. The point table lives in m_points, and the list box is
 * redrawn from it after each change. FromFields turns the fields and the table into a setting or a
 * fault text, for OK and for saving alike. The caller reads the accepted setting after the dialog
 * closes, so cancelling leaves it as it was given.
 */
#include "quantity_dialog.h"

#include <wx/file.h>
#include <wx/filedlg.h>

#include "accessibility.h"
#include "quantity_settings.h"
#include "recording_row.h"
#include "value_text.h"

namespace {

// Texts with letters beyond ASCII go through FromUTF8, since a plain narrow literal is converted
// by the locale's encoding, which need not be UTF-8. The plain ones hold ASCII alone; one that
// gains an umlaut needs the conversion as well.
const wxString TITLE = wxString::FromUTF8("Messgröße");
const wxString NAME = "Name";
const wxString UNIT = "Einheit";
const wxString DECIMALS = "Nachkommastellen";
const wxString AUTOMATIC = "automatisch";
const wxString POINTS_LABEL = wxString::FromUTF8("Stützpunkte");
const wxString VOLTS = "Spannung (V)";
const wxString VALUE = "Wert";
// The ampersand marks the letter that works with Alt. The buttons use A, S, E, L, P and K, so a
// new one needs a letter not yet taken.
const wxString TAKE_PRESENT = wxString::FromUTF8("&Aktuellen Wert übernehmen");
const wxString SET_POINT = "Punkt &setzen";
const wxString REMOVE_POINT = "Punkt &entfernen";
const wxString LOAD = wxString::FromUTF8("&Laden…");
const wxString SAVE = wxString::FromUTF8("S&peichern…");
const wxString NO_QUANTITY = wxString::FromUTF8("&Keine Messgröße");
const wxString NO_PRESENT_READING = "Es gibt keinen aktuellen Messwert: das Board liefert gerade keinen.";
const wxString NOT_A_NUMBER = "Spannung und Wert sind Zahlen mit Dezimalpunkt, etwa 1.25.";
const wxString RECORDING_ENDS =
    wxString::FromUTF8("Die laufende Aufzeichnung hat eine andere Kopfzeile; sie endet mit OK.");
const wxString LOAD_TITLE = wxString::FromUTF8("Messgröße laden");
const wxString SAVE_TITLE = wxString::FromUTF8("Messgröße speichern");
const wxString FILE_WILDCARD = wxString::FromUTF8("Messgröße (*.quantity)|*.quantity|Alle Dateien|*");
const wxString NOT_SAVED = wxString::FromUTF8("Messgröße nicht gespeichert");
const wxString NOT_LOADED = wxString::FromUTF8("Messgröße nicht geladen");
const wxString INVALID = wxString::FromUTF8("Messgröße ungültig");

// "0.5 V → 40": a row of the table.
wxString pointText(const CalibrationPoint& point) {
    return wxString::FromUTF8(shortNumberText(point.volts) + " V → " + shortNumberText(point.value));
}

// Spaces around the number are dropped before parsing. The result is empty where the text is no
// number, which the caller has to check.
std::optional<double> numberIn(const wxTextCtrl& field) {
    return parseNumber(field.GetValue().Strip(wxString::both).utf8_string());
}

}  // namespace

// Takes a copy of the setting to edit. presentVolts may be an empty function, and recordingHeader
// is empty where no recording runs; no warning about one is then shown.
QuantityDialog::QuantityDialog(wxWindow* parent, const QuantitySetting& setting,
                               std::function<std::optional<double>()> presentVolts,
                               std::optional<std::string> recordingHeader)
    : wxDialog(parent, wxID_ANY, TITLE, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_setting(setting),
      m_presentVolts(std::move(presentVolts)),
      m_recordingHeader(std::move(recordingHeader)) {
    auto* fields = new wxFlexGridSizer(2, wxSize(FromDIP(8), FromDIP(6)));
    fields->AddGrowableCol(1);
    const auto labelled = [&](const wxString& label, wxWindow* control) {
        fields->Add(new wxStaticText(this, wxID_ANY, label + ":"), wxSizerFlags().CenterVertical());
        fields->Add(control, wxSizerFlags().Expand());
        // A label beside a control is not its name on every toolkit.
        setAccessibleName(*control, label);
    };
    m_name = new wxTextCtrl(this, wxID_ANY);
    m_name->SetMaxLength(QUANTITY_NAME_LONGEST);
    labelled(NAME, m_name);
    m_unit = new wxTextCtrl(this, wxID_ANY);
    m_unit->SetMaxLength(QUANTITY_UNIT_LONGEST);
    labelled(UNIT, m_unit);
    m_decimals = new wxChoice(this, wxID_ANY);
    m_decimals->Append(AUTOMATIC);
    // Entry 0 is the automatic choice, so a fixed number of decimals stands one further down: 2
    // decimals are entry 3. Show and FromFields both count on this shift.
    for (int d = 0; d <= QUANTITY_DECIMALS_MOST; ++d) m_decimals->Append(wxString::Format("%d", d));
    labelled(DECIMALS, m_decimals);

    m_pointList = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(260, 130)));
    setAccessibleName(*m_pointList, POINTS_LABEL);
    auto* point = new wxFlexGridSizer(2, wxSize(FromDIP(8), FromDIP(6)));
    point->AddGrowableCol(1);
    m_volts = new wxTextCtrl(this, wxID_ANY);
    m_value = new wxTextCtrl(this, wxID_ANY);
    for (auto [label, control] : {std::pair{VOLTS, m_volts}, std::pair{VALUE, m_value}}) {
        point->Add(new wxStaticText(this, wxID_ANY, label + ":"), wxSizerFlags().CenterVertical());
        point->Add(control, wxSizerFlags().Expand());
        setAccessibleName(*control, label);
    }
    auto* pointButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* takePresent = new wxButton(this, wxID_ANY, TAKE_PRESENT);
    auto* setPoint = new wxButton(this, wxID_ANY, SET_POINT);
    auto* removePoint = new wxButton(this, wxID_ANY, REMOVE_POINT);
    for (wxButton* button : {takePresent, setPoint, removePoint})
        pointButtons->Add(button, wxSizerFlags().Border(wxRIGHT, FromDIP(6)));

    auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* load = new wxButton(this, wxID_ANY, LOAD);
    auto* save = new wxButton(this, wxID_ANY, SAVE);
    auto* none = new wxButton(this, wxID_ANY, NO_QUANTITY);
    for (wxButton* button : {load, save, none}) fileButtons->Add(button, wxSizerFlags().Border(wxRIGHT, FromDIP(6)));

    // Still visible when the sizer is fitted below, so that the window's first size has room for
    // it; a hidden control would not be counted. Show then hides it where it does not apply.
    m_warning = new wxStaticText(this, wxID_ANY, RECORDING_ENDS);

    auto* all = new wxBoxSizer(wxVERTICAL);
    const wxSizerFlags row = wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
    all->Add(fields, row);
    all->Add(new wxStaticText(this, wxID_ANY, POINTS_LABEL + ":"), row);
    all->Add(m_pointList, wxSizerFlags(row).Proportion(1));
    all->Add(point, row);
    all->Add(pointButtons, row);
    all->Add(fileButtons, row);
    all->Add(m_warning, row);
    all->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, FromDIP(10)));
    SetSizerAndFit(all);

    m_pointList->Bind(wxEVT_LISTBOX, &QuantityDialog::OnPointSelected, this);
    takePresent->Bind(wxEVT_BUTTON, &QuantityDialog::OnTakePresent, this);
    setPoint->Bind(wxEVT_BUTTON, &QuantityDialog::OnSetPoint, this);
    removePoint->Bind(wxEVT_BUTTON, &QuantityDialog::OnRemovePoint, this);
    load->Bind(wxEVT_BUTTON, &QuantityDialog::OnLoad, this);
    save->Bind(wxEVT_BUTTON, &QuantityDialog::OnSave, this);
    none->Bind(wxEVT_BUTTON, &QuantityDialog::OnNoQuantity, this);
    // Bound on the dialog itself and not skipped, so the toolkit's own handling of OK does not
    // close the window while the fields hold a fault.
    Bind(wxEVT_BUTTON, &QuantityDialog::OnOk, this, wxID_OK);
    // Name and unit are watched as they are typed because the recording's header depends on them;
    // points and decimals have no part in it.
    m_name->Bind(wxEVT_TEXT, &QuantityDialog::OnEdited, this);
    m_unit->Bind(wxEVT_TEXT, &QuantityDialog::OnEdited, this);

    // Comes after all controls are made, since it writes to nearly all of them.
    Show(setting);
    m_name->SetFocus();
}

// Replaces everything in the dialog, the table included, with the given setting; without a
// quantity the fields go blank and the decimals automatic. ChangeValue sends no text event, so
// OnEdited does not run and the warning is brought up to date here by hand.
void QuantityDialog::Show(const QuantitySetting& setting) {
    const Quantity shown = setting.quantity.value_or(Quantity{});
    m_name->ChangeValue(wxString::FromUTF8(shown.name));
    m_unit->ChangeValue(wxString::FromUTF8(shown.unit));
    m_decimals->SetSelection(!setting.quantity || setting.automaticDecimals ? 0 : shown.decimals + 1);
    m_points = shown.points;
    m_volts->Clear();
    m_value->Clear();
    ShowPoints();
    ShowRecordingWarning();
}

// The rows stand in the order of m_points, so a row's index is also the point's index there; a
// sorted list box would break that. Setting the rows drops the selection, and callers that want
// one choose it afterwards.
void QuantityDialog::ShowPoints() {
    wxArrayString rows;
    for (const CalibrationPoint& point : m_points) rows.Add(pointText(point));
    m_pointList->Set(rows);
}

// Copies the chosen point into the entry fields. Changing them alters nothing in the table until
// the point is set.
void QuantityDialog::OnPointSelected(wxCommandEvent&) {
    const int selected = m_pointList->GetSelection();
    if (selected == wxNOT_FOUND) return;
    const CalibrationPoint& point = m_points[static_cast<size_t>(selected)];
    m_volts->ChangeValue(wxString::FromUTF8(shortNumberText(point.volts)));
    m_value->ChangeValue(wxString::FromUTF8(shortNumberText(point.value)));
}

void QuantityDialog::OnTakePresent(wxCommandEvent&) {
    // Calling an empty std::function would throw, so a missing one counts as no reading.
    const std::optional<double> volts = m_presentVolts ? m_presentVolts() : std::nullopt;
    if (!volts) {
        ShowFault(NO_PRESENT_READING);
        return;
    }
    m_volts->ChangeValue(wxString::FromUTF8(fixedText(*volts, 3)));
    // Only the volts are known from the board; what they stand for is the user's to type next.
    m_value->SetFocus();
}

// A point at volts already in the table replaces that one's value; the
// table stays in the order of the volts, as the calibration needs it.
void QuantityDialog::OnSetPoint(wxCommandEvent&) {
    const std::optional<double> volts = numberIn(*m_volts);
    const std::optional<double> value = numberIn(*m_value);
    if (!volts || !value) {
        ShowFault(NOT_A_NUMBER);
        return;
    }
    // Finds the first point not below the new volts. With points at 0.5, 1.5 and 2.5, setting 1.5
    // stops at index 1 and changes that value, while 2.0 stops at index 2 and goes in before 2.5.
    // Above all of them the index is the table's size, and the point is appended.
    size_t at = 0;
    while (at < m_points.size() && m_points[at].volts < *volts) ++at;
    if (at < m_points.size() && m_points[at].volts == *volts)
        m_points[at].value = *value;
    else
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at), CalibrationPoint{*volts, *value});
    ShowPoints();
    // The index is still right after the redraw, because the point was put exactly there.
    m_pointList->SetSelection(static_cast<int>(at));
    // Ready for the next point.
    m_volts->Clear();
    m_value->Clear();
    m_volts->SetFocus();
}

void QuantityDialog::OnRemovePoint(wxCommandEvent&) {
    const int selected = m_pointList->GetSelection();
    if (selected == wxNOT_FOUND) return;
    m_points.erase(m_points.begin() + selected);
    ShowPoints();
    // The selection stays at the same index, now the following point, or moves to the new last
    // one: with three points, removing index 2 selects index 1. Repeated presses can so empty the
    // table.
    if (!m_points.empty()) m_pointList->SetSelection(std::min(selected, static_cast<int>(m_points.size()) - 1));
}

void QuantityDialog::OnLoad(wxCommandEvent&) {
    wxFileDialog dialog(this, LOAD_TITLE, wxEmptyString, wxEmptyString, FILE_WILDCARD,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // A few lines at most (the reader refuses larger files): read here.
    QuantitySwitches switches;
    switches.file = dialog.GetPath().utf8_string();
    QuantitySetting loaded;
    QuantityFile file;
    // An empty fault text means success. The file is read here for its decimals and alarm, which
    // the quantity alone would not tell; the quantity is then made from the switches. Nothing in
    // the dialog changes until both have succeeded.
    std::string fault = readQuantityFile(*switches.file, file);
    if (fault.empty()) fault = quantityFrom(switches, loaded.quantity);
    if (!fault.empty()) {
        wxMessageBox(wxString::FromUTF8(fault), NOT_LOADED, wxOK | wxICON_ERROR, this);
        return;
    }
    // A file that names no decimals leaves the choice automatic, so it follows the points when
    // they are edited later.
    loaded.automaticDecimals = !file.decimals.has_value();
    // No field shows the alarm; it is kept so that saving writes it back into the file.
    m_fileAlarm = file.alarm;
    Show(loaded);
}

// Saves what the fields hold now, checked as for OK. It neither closes the dialog nor accepts the
// setting, so a later Cancel still leaves the caller's quantity alone.
void QuantityDialog::OnSave(wxCommandEvent&) {
    wxString fault;
    const std::optional<QuantitySetting> setting = FromFields(fault);
    if (!setting || !setting->quantity) {
        ShowFault(fault);
        return;
    }
    wxFileDialog dialog(this, SAVE_TITLE, wxEmptyString, m_name->GetValue() + ".quantity", FILE_WILDCARD,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    // Written beside it and renamed over it: a file replaced is never left half written.
    const std::string text = quantityFileText(*setting->quantity, m_fileAlarm);
    wxTempFile file(dialog.GetPath());
    // Each step runs only if the one before succeeded. Without the commit the temporary file is
    // discarded and the chosen file keeps its old content.
    if (!file.IsOpened() || !file.Write(text.data(), text.size()) || !file.Commit())
        wxMessageBox(dialog.GetPath() + ": " + wxSysErrorMsgStr(), NOT_SAVED, wxOK | wxICON_ERROR, this);
}

void QuantityDialog::OnNoQuantity(wxCommandEvent&) {
    Show(QuantitySetting{});
}

void QuantityDialog::OnEdited(wxCommandEvent&) {
    ShowRecordingWarning();
}

// Three outcomes: a setting with a quantity, a setting without one where name and table are both
// empty, and no setting at all, with the reason in fault. A unit left alone does not make a
// quantity. Numbers still in the entry fields are not part of the result, only points already in
// the table.
std::optional<QuantitySetting> QuantityDialog::FromFields(wxString& fault) const {
    QuantitySetting setting;
    const std::string name = m_name->GetValue().utf8_string();
    if (name.empty() && m_points.empty()) return setting;  // no quantity
    Quantity quantity;
    quantity.name = name;
    quantity.unit = m_unit->GetValue().utf8_string();
    quantity.points = m_points;
    // The first problem in this order, name, unit, points, is the one reported, with its field's
    // label in front.
    for (const auto& [label, problem] :
         {std::pair{NAME, quantityNameFault(quantity.name)}, std::pair{UNIT, quantityUnitFault(quantity.unit)},
          std::pair{POINTS_LABEL, calibrationFault(quantity.points)}})
        if (!problem.empty()) {
            fault = label + ": " + wxString::FromUTF8(problem);
            return std::nullopt;
        }
    const int chosen = m_decimals->GetSelection();
    // No selection is -1 and counts as automatic too. Otherwise the list's shift is undone: entry
    // 3 gives 2 decimals.
    setting.automaticDecimals = chosen <= 0;
    quantity.decimals = setting.automaticDecimals ? defaultDecimals(quantity.points) : chosen - 1;
    setting.quantity = quantity;
    return setting;
}

void QuantityDialog::ShowRecordingWarning() {
    bool ends = false;
    if (m_recordingHeader) {
        // Only name and unit make the header: a fault elsewhere changes nothing here.
        const std::string name = m_name->GetValue().utf8_string();
        std::optional<Quantity> shown;
        // An empty name is compared as no quantity, even while points remain in the table.
        if (!name.empty()) shown = Quantity{name, m_unit->GetValue().utf8_string(), 0, {}};
        ends = recordingHeader(shown) != *m_recordingHeader;
    }
    // Laid out again only when the warning appears or goes, not at each letter typed.
    if (m_warning->IsShown() != ends) {
        m_warning->Show(ends);
        Layout();
    }
}

void QuantityDialog::ShowFault(const wxString& fault) {
    wxMessageBox(fault, INVALID, wxOK | wxICON_WARNING, this);
}

// On a fault the dialog stays open with the fields as they are. m_setting is replaced only here,
// before the modal loop ends, so the caller finds the new one on wxID_OK.
void QuantityDialog::OnOk(wxCommandEvent&) {
    wxString fault;
    const std::optional<QuantitySetting> setting = FromFields(fault);
    if (!setting) {
        ShowFault(fault);
        return;
    }
    m_setting = *setting;
    EndModal(wxID_OK);
}
