#include "quantity_setting.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "quantity_settings.h"

namespace {

// One group, so that other settings of the window can sit beside it.
const wxString GROUP = "/Messgroesse/";
const wxString KEY_NAME = GROUP + "Name";
const wxString KEY_UNIT = GROUP + "Einheit";
const wxString KEY_DECIMALS = GROUP + "Nachkommastellen";  // absent: automatic
const wxString KEY_POINTS = GROUP + "Punkte";              // as --calibration takes them

#ifndef __WXMSW__
// $XDG_CONFIG_HOME/pegelblick/pegelblick.conf: the toolkit's own choice of a
// folder of the program's own would be a dot folder in the home folder.
wxString configFile() {
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    return wxFileName(wxStandardPaths::Get().GetUserConfigDir() + "/pegelblick", "pegelblick.conf").GetFullPath();
}
#endif

}  // namespace

wxConfigBase& windowConfig() {
    static wxConfigBase* config = [] {
#ifdef __WXMSW__
        wxConfigBase* made = new wxConfig("pegelblick", "Pegelblick");  // the registry, under the user's key
#else
        wxConfigBase* made =
            new wxFileConfig("pegelblick", "Pegelblick", configFile(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
#endif
        wxConfigBase::Set(made);  // deleted by the toolkit at the end
        return made;
    }();
    return *config;
}

QuantitySetting loadQuantitySetting(wxConfigBase& config, std::string& fault) {
    fault.clear();
    wxString name;
    if (!config.Read(KEY_NAME, &name)) return {};
    // The same checks as the switches: a setting edited by hand is no back door.
    Quantity quantity;
    quantity.name = name.utf8_string();
    quantity.unit = config.Read(KEY_UNIT, wxString()).utf8_string();
    const std::string points = config.Read(KEY_POINTS, wxString()).utf8_string();
    wxString decimals;
    const bool chosen = config.Read(KEY_DECIMALS, &decimals);
    const auto named = [](const wxString& key, const std::string& problem) {
        return problem.empty() ? problem : key.AfterLast('/').utf8_string() + ": " + problem;
    };
    fault = named(KEY_NAME, quantityNameFault(quantity.name));
    if (fault.empty()) fault = named(KEY_UNIT, quantityUnitFault(quantity.unit));
    if (fault.empty()) fault = named(KEY_POINTS, parseCalibration(points, quantity.points));
    if (fault.empty()) fault = named(KEY_POINTS, calibrationFault(quantity.points));
    if (fault.empty() && chosen) fault = named(KEY_DECIMALS, decimalsFault(decimals.utf8_string(), quantity.decimals));
    if (!fault.empty()) return {};
    if (!chosen) quantity.decimals = defaultDecimals(quantity.points);
    return QuantitySetting{quantity, !chosen};
}

void saveQuantitySetting(wxConfigBase& config, const QuantitySetting& setting) {
    config.DeleteGroup(GROUP);
    if (setting.quantity) {
        const Quantity& quantity = *setting.quantity;
        config.Write(KEY_NAME, wxString::FromUTF8(quantity.name));
        config.Write(KEY_UNIT, wxString::FromUTF8(quantity.unit));
        config.Write(KEY_POINTS, wxString::FromUTF8(calibrationText(quantity.points)));
        if (!setting.automaticDecimals) config.Write(KEY_DECIMALS, static_cast<long>(quantity.decimals));
    }
    config.Flush();
}

void keepQuantitySetting(const QuantitySetting& setting) {
    wxConfigBase& config = windowConfig();
#ifndef __WXMSW__
    // The file's folder, made by the first save rather than at every start.
    wxFileName::Mkdir(wxFileName(configFile()).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
#endif
    saveQuantitySetting(config, setting);
}
