// The quantity the user set in the dialog, kept in the user's configuration
// (a file under the XDG config folder on Linux, the registry on Windows) and
// used again at the next start, unless the command line gives another.
#pragma once

#include <wx/config.h>

#include <optional>
#include <string>

#include "quantity.h"

struct QuantitySetting {
    std::optional<Quantity> quantity;  // none: volts and raw only
    // The decimals follow the calibration (its default) rather than a number the user chose.
    bool automaticDecimals = true;
    bool operator==(const QuantitySetting& other) const {
        return quantity == other.quantity && automaticDecimals == other.automaticDecimals;
    }
};

// The configuration the window keeps its settings in: the platform's, the
// file in the XDG layout on Linux. Made on first use.
wxConfigBase& windowConfig();

// The setting kept in `config`; none where none was kept. A kept setting
// that does not pass the quantity's checks (edited by hand) is left unused,
// with the reason in `fault`.
QuantitySetting loadQuantitySetting(wxConfigBase& config, std::string& fault);

// Keeps `setting` in `config` and writes it out at once.
void saveQuantitySetting(wxConfigBase& config, const QuantitySetting& setting);

// Keeps `setting` in the window's configuration for the next start.
void keepQuantitySetting(const QuantitySetting& setting);
