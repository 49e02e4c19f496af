// Where the board link finds libusb0.dll on Windows. These tests run with a
// working directory that holds no libusb0.dll.
#include <windows.h>

#include "board_fixture.h"
#include "dynamic_library.h"
#include "module_folder.h"

namespace {

TEST(LibraryLocationTest, TheLibraryIsFoundInTheApplicationFolder) {
    unbindUsbLibrary();
    ASSERT_EQ(GetFileAttributesA("libusb0.dll"), INVALID_FILE_ATTRIBUTES) << "the working directory must not hold it";

    SimBoard sim;
    sim.resetWithOneBoard();
    EXPECT_NE(connectBoard(), nullptr);

    const HMODULE library = GetModuleHandleA(platformUsbLibraryName());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(moduleFolder(library), moduleFolder(nullptr));
    releaseBoard();
}

}  // namespace
