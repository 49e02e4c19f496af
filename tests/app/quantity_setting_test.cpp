// The quantity kept in the user's configuration: what is saved comes back,
// and a setting edited by hand into something the switches would refuse is
// not used.
#include "quantity_setting.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <fstream>

#include "temporary_folder.h"

namespace {

// Passes quantity settings through a configuration file in a temporary folder, once saved by the
// program's own function and once written by hand as text. config() opens the file anew at each
// call, so a value gets from saving to loading only by way of the file, as it does between two
// starts.
class QuantitySettingTest : public ::testing::Test {
protected:
    std::string file() const { return folder_.path() + "/pegelblick.conf"; }
    std::unique_ptr<wxFileConfig> config() const {
        return std::make_unique<wxFileConfig>("pegelblick", "Pegelblick", wxString::FromUTF8(file()), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE);
    }

private:
    wxInitializer toolkit_;  // the configuration asks the toolkit's standard paths
    TemporaryFolder folder_{"quantity-setting"};
};

TEST_F(QuantitySettingTest, WhatIsSavedComesBackAtTheNextStart) {
    // The cases share one file, so the last, without a quantity, must also clear what the one
    // before it saved. -1.0 / 3 comes back equal only if no digits are lost.
    const QuantitySetting cases[] = {
        {Quantity{"Füllstand", "cm", 1, {{0.5, 0}, {1.5, 40}, {3.1, 120}}}, true},
        {Quantity{"Zählwert \"roh\", gemittelt", "", 4, {{0, 0.1}, {1e-3, -1.0 / 3}}}, false},
        {std::nullopt, true},
    };
    for (const QuantitySetting& setting : cases) {
        // The temporary configuration is destroyed at the end of this statement, which writes its
        // changes to the file before the next one reads it.
        saveQuantitySetting(*config(), setting);
        std::string fault;
        EXPECT_EQ(loadQuantitySetting(*config(), fault), setting)
            << (setting.quantity ? setting.quantity->name : "none");
        EXPECT_EQ(fault, "");
    }
}

TEST_F(QuantitySettingTest, ASettingEditedIntoAFaultIsNotUsedAndSaysWhy) {
    struct Case {
        const char* name;
        const char* group;
        std::string fault;
    };
    const Case cases[] = {
        {"one point", "Name=Pegel\nPunkte=0:0\n", "Punkte: at least two points are needed"},
        {"no points", "Name=Pegel\n", "Punkte: a point is VOLTS:VALUE, not \"\""},
        {"volts falling", "Name=Pegel\nPunkte=1:0,0:1\n",
         "Punkte: the volts must increase from point to point (0 after 1)"},
        {"an empty name", "Name=\nPunkte=0:0,1:1\n", "Name: empty"},
        {"decimals out of range", "Name=Pegel\nPunkte=0:0,1:1\nNachkommastellen=9\n",
         "Nachkommastellen: a whole number from 0 to 6, not \"9\""},
    };
    for (const Case& c : cases) {
        // Truncated, so no key of the case before remains, and closed at the end of the statement,
        // before loading.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << "[Messgroesse]\n" << c.group;
        std::string fault;
        // One fault drops the whole setting: a good name beside bad points is not kept either.
        EXPECT_EQ(loadQuantitySetting(*config(), fault), QuantitySetting{}) << c.name;
        EXPECT_EQ(fault, c.fault) << c.name;
    }
}

}  // namespace
