// "Messgröße…": name, unit, decimals and the table of points from volts to
// the quantity, set at the desk. "Aktuellen Wert übernehmen" puts the
// present reading's volts into the point being edited, which is how a
// sensor is calibrated at a known level. Quantity files are loaded and
// saved here; "Keine Messgröße" removes the quantity. Every control is
// reached by Tab and named for screen readers; the table is a list whose
// selected point is edited in the two fields below it.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <optional>
#include <string>

#include "alarm_settings.h"
#include "quantity_setting.h"

class QuantityDialog : public wxDialog {
public:
    // `presentVolts` gives the volts of the present reading, or nothing
    // without one. `recordingHeader` is the header of the recording in
    // progress, if one is: the dialog says before OK when the settings
    // would end it.
    QuantityDialog(wxWindow* parent, const QuantitySetting& setting,
                   std::function<std::optional<double>()> presentVolts, std::optional<std::string> recordingHeader);

    // What OK gave; the setting it began with after Cancel.
    const QuantitySetting& setting() const { return m_setting; }

private:
    void OnPointSelected(wxCommandEvent& event);
    void OnTakePresent(wxCommandEvent& event);
    void OnSetPoint(wxCommandEvent& event);
    void OnRemovePoint(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnNoQuantity(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnEdited(wxCommandEvent& event);

    void Show(const QuantitySetting& setting);
    void ShowPoints();
    // The quantity the fields describe, or the reason it is none.
    std::optional<QuantitySetting> FromFields(wxString& fault) const;
    void ShowRecordingWarning();
    void ShowFault(const wxString& fault);

    QuantitySetting m_setting;
    std::function<std::optional<double>()> m_presentVolts;
    std::optional<std::string> m_recordingHeader;
    std::vector<CalibrationPoint> m_points;
    // The limits of the file last loaded, kept when the quantity is saved again.
    AlarmFileSettings m_fileAlarm;

    wxTextCtrl* m_name;
    wxTextCtrl* m_unit;
    wxChoice* m_decimals;
    wxListBox* m_pointList;
    wxTextCtrl* m_volts;
    wxTextCtrl* m_value;
    wxStaticText* m_warning;
};
