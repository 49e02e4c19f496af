// The board link in a program whose folder holds no libusb0.dll. It runs with
// a working directory that does hold one: a library planted there must not be
// taken, so for the program the library is missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "board_link.h"
#include "dynamic_library.h"
#include "module_folder.h"
#include "usb_fallbacks.h"
#include "usb_library.h"

namespace {

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(LibraryNotBesideProgramTest, ALibraryOnlyInTheWorkingDirectoryIsNotLoaded) {
    const std::string name = platformUsbLibraryName();
    ASSERT_TRUE(fileExists(name)) << "the working directory holds " << name;
    ASSERT_FALSE(fileExists(moduleFolder(nullptr) + "\\" + name)) << "the program's folder must not hold it";

    testing::internal::CaptureStdout();
    for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(connectBoard(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(isUsbEntryBound("usb_open"));
    EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr);

    // The planted file is a good library: the plain search order, which
    // includes the working directory, would have taken it.
    const HMODULE planted = LoadLibraryA(name.c_str());
    EXPECT_NE(planted, nullptr);
    if (planted) FreeLibrary(planted);
}

TEST(LibraryNotBesideProgramTest, AMissingLibraryGivesEveryFallback) {
    loadUsbLibrary();
    for (const char* entry : allEntries) EXPECT_FALSE(isUsbEntryBound(entry)) << entry;
    for (const auto& entry : fallbacks()) EXPECT_EQ(entry.call(), entry.expected) << entry.name;
    EXPECT_EQ(connectBoard(), nullptr);
}

}  // namespace
