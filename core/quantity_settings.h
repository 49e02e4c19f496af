// The quantity as the command line and a quantity file give it: --quantity,
// --unit, --calibration, --decimals and --quantity-file, checked the same
// way in both programs, and the file a lab keeps beside its setup:
//
//   # Füllstand of tank 2
//   name=Füllstand
//   unit=cm
//   decimals=1
//   point=0.5:0
//   point=3.1:120
//   alarm_above=100
//
// The file may keep the alarm's limits too (alarm_settings.h).
// Numbers take a decimal point whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "alarm_settings.h"
#include "quantity.h"

// The switches as given; nullopt where absent. `repeated` names each switch
// given more than once (without its dashes), as the command line saw it.
struct QuantitySwitches {
    std::optional<std::string> name, unit, calibration, decimals, file;
    std::vector<std::string> repeated;
};

// Checks the switches, reads the file if one is named (switches beside it
// win), and sets `quantity`, or leaves it empty when none is configured.
// Returns an empty string, or one line naming the fault ("--calibration:
// ...", "FILE:LINE: ..."), without the program's name. The file's alarm
// limits go into `alarm` when one is given.
std::string quantityFrom(const QuantitySwitches& switches, std::optional<Quantity>& quantity,
                         AlarmFileSettings* alarm = nullptr);

// What a quantity file holds; nullopt where it says nothing.
struct QuantityFile {
    std::optional<std::string> name, unit;
    std::optional<int> decimals;
    std::vector<CalibrationPoint> points;
    AlarmFileSettings alarm;
};

// Reads a quantity file. Returns an empty string, or one line: "FILE: ..."
// or "FILE:LINE: ...".
std::string readQuantityFile(const std::string& path, QuantityFile& file);

// The text of a quantity file that gives `quantity`, and the limits of
// `alarm`, back when read.
std::string quantityFileText(const Quantity& quantity, const AlarmFileSettings& alarm = {});

// Each check gives an empty string or what is wrong, without a prefix.
std::string quantityNameFault(const std::string& name);
std::string quantityUnitFault(const std::string& unit);
std::string calibrationFault(const std::vector<CalibrationPoint>& points);
std::string decimalsFault(const std::string& text, int& decimals);

// "0.5:0,3.1:120" into points; what is wrong otherwise (the order is not checked here).
std::string parseCalibration(const std::string& text, std::vector<CalibrationPoint>& points);

// A number with a decimal point, whatever the locale: the whole text, finite.
std::optional<double> parseNumber(const std::string& text);

// "0.5", "-40", "0.1": a number as short as gives it back exactly, with a decimal point.
std::string shortNumberText(double value);

// "0.5:0,3.1:120": the points as --calibration takes them, each number as short as gives it back exactly.
std::string calibrationText(const std::vector<CalibrationPoint>& points);
