#include <cstdint>
#include <functional>

#include "board_fixture.h"
#include "device_lookup.h"

namespace {

// Every entry of the table, in lookup order.
const char* const allEntries[] = {
    "usb_open", "usb_close", "usb_get_string", "usb_get_string_simple", "usb_get_descriptor_by_endpoint",
    "usb_get_descriptor", "usb_bulk_write", "usb_bulk_read", "usb_interrupt_write", "usb_interrupt_read",
    "usb_control_msg", "usb_set_configuration", "usb_claim_interface", "usb_release_interface",
    "usb_set_altinterface", "usb_resetep", "usb_clear_halt", "usb_reset", "usb_strerror", "usb_init",
    "usb_set_debug", "usb_find_busses", "usb_find_devices", "usb_device", "usb_get_busses",
    "usb_install_service_np", "usb_uninstall_service_np", "usb_install_driver_np", "usb_get_version",
    "usb_isochronous_setup_async", "usb_bulk_setup_async", "usb_interrupt_setup_async", "usb_submit_async",
    "usb_reap_async", "usb_free_async"};
static_assert(sizeof allEntries / sizeof *allEntries == USB_ENTRY_COUNT);

// What each forwarding entry gives while it is unbound.
struct Fallback {
    const char* name;
    std::function<intptr_t()> call;
    intptr_t expected;
};

intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<Fallback> fallbacks() {
    char text[8] = {};
    void* context = nullptr;
    auto* h = reinterpret_cast<usb_dev_handle*>(&context);  // never dereferenced while unbound
    return {
        {"usb_open", [=] { return ptr(usblib::usb_open(nullptr)); }, 0},
        {"usb_close", [=] { return intptr_t{usblib::usb_close(h)}; }, -2},
        {"usb_get_string", [=]() mutable { return intptr_t{usblib::usb_get_string(h, 1, 0x409, text, 8)}; }, -2},
        {"usb_get_string_simple", [=]() mutable { return intptr_t{usblib::usb_get_string_simple(h, 1, text, 8)}; }, -2},
        {"usb_get_descriptor_by_endpoint",
         [=]() mutable { return intptr_t{usblib::usb_get_descriptor_by_endpoint(h, 0, 1, 0, text, 8)}; }, -2},
        {"usb_get_descriptor", [=]() mutable { return intptr_t{usblib::usb_get_descriptor(h, 1, 0, text, 8)}; }, -2},
        {"usb_bulk_write", [=] { return intptr_t{usblib::usb_bulk_write(h, 1, text, 8, 10)}; }, -2},
        {"usb_bulk_read", [=]() mutable { return intptr_t{usblib::usb_bulk_read(h, 1, text, 8, 10)}; }, -2},
        {"usb_interrupt_write", [=] { return intptr_t{usblib::usb_interrupt_write(h, 1, text, 8, 10)}; }, -2},
        {"usb_interrupt_read", [=]() mutable { return intptr_t{usblib::usb_interrupt_read(h, 1, text, 8, 10)}; }, -2},
        {"usb_control_msg", [=]() mutable { return intptr_t{usblib::usb_control_msg(h, 0xC0, 15, 1, 0, text, 8, 10)}; },
         -2},
        {"usb_set_configuration", [=] { return intptr_t{usblib::usb_set_configuration(h, 1)}; }, -2},
        {"usb_claim_interface", [=] { return intptr_t{usblib::usb_claim_interface(h, 0)}; }, -2},
        {"usb_release_interface", [=] { return intptr_t{usblib::usb_release_interface(h, 0)}; }, -2},
        {"usb_set_altinterface", [=] { return intptr_t{usblib::usb_set_altinterface(h, 0)}; }, -2},
        {"usb_resetep", [=] { return intptr_t{usblib::usb_resetep(h, 1)}; }, -2},
        {"usb_clear_halt", [=] { return intptr_t{usblib::usb_clear_halt(h, 1)}; }, -2},
        {"usb_reset", [=] { return intptr_t{usblib::usb_reset(h)}; }, -2},
        {"usb_strerror", [] { return ptr(usblib::usb_strerror()); }, 0},
        {"usb_set_debug", [] { usblib::usb_set_debug(3); return intptr_t{0}; }, 0},
        {"usb_find_busses", [] { return intptr_t{usblib::usb_find_busses()}; }, -2},
        {"usb_find_devices", [] { return intptr_t{usblib::usb_find_devices()}; }, -2},
        {"usb_device", [=] { return ptr(usblib::usb_device(h)); }, 0},
        {"usb_get_busses", [] { return ptr(usblib::usb_get_busses()); }, 0},
        {"usb_install_service_np", [] { return intptr_t{usblib::usb_install_service_np()}; }, -2},
        {"usb_uninstall_service_np", [] { return intptr_t{usblib::usb_uninstall_service_np()}; }, -2},
        {"usb_install_driver_np", [] { return intptr_t{usblib::usb_install_driver_np("x.inf")}; }, -2},
        {"usb_get_version", [] { return ptr(usblib::usb_get_version()); }, 0},
        {"usb_isochronous_setup_async",
         [=]() mutable { return intptr_t{usblib::usb_isochronous_setup_async(h, &context, 0x81, 8)}; }, -2},
        {"usb_bulk_setup_async", [=]() mutable { return intptr_t{usblib::usb_bulk_setup_async(h, &context, 0x81)}; }, -2},
        {"usb_interrupt_setup_async",
         [=]() mutable { return intptr_t{usblib::usb_interrupt_setup_async(h, &context, 0x81)}; }, -2},
        {"usb_submit_async", [=]() mutable { return intptr_t{usblib::usb_submit_async(context, text, 8)}; }, -2},
        {"usb_reap_async", [=] { return intptr_t{usblib::usb_reap_async(context, 10)}; }, -2},
        {"usb_free_async", [=]() mutable { return intptr_t{usblib::usb_free_async(&context)}; }, -2},
    };
}

class UsbLibraryTest : public BoardFixture {};

TEST_F(UsbLibraryTest, BindsEveryEntryByNameAndInitialisesOnce) {
    for (const char* name : allEntries) EXPECT_TRUE(isUsbEntryBound(name)) << name;

    const int initCalls = sim.initCalls();
    for (int tick = 0; tick < 5; ++tick) connectBoard();
    EXPECT_EQ(sim.initCalls(), initCalls) << "the library is initialised once, not on every tick";
}

TEST_F(UsbLibraryTest, ForwardsToTheLibrary) {
    EXPECT_EQ(usblib::usb_find_busses(), 0);
    EXPECT_EQ(usblib::usb_get_busses(), nullptr) << "the scripted world has no busses";
    EXPECT_STREQ(usblib::usb_strerror(), "simulated board");
}

TEST_F(UsbLibraryTest, MissingLibraryGivesEveryFallbackAndNoBoard) {
    releaseBoard();
    unbindUsbLibrary();
    EXPECT_FALSE(bindUsbLibrary("libusb-not-installed.so.4"));
    for (const char* name : allEntries) EXPECT_FALSE(isUsbEntryBound(name)) << name;

    const auto table = fallbacks();
    ASSERT_EQ(table.size(), static_cast<size_t>(USB_ENTRY_COUNT - 1)) << "all forwarding entries but usb_init";
    for (const auto& entry : table) EXPECT_EQ(entry.call(), entry.expected) << entry.name;

    testing::internal::CaptureStdout();
    EXPECT_EQ(connectBoard(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(UsbLibraryTest, AFailedLoadKeepsTheEntriesBoundBefore) {
    EXPECT_FALSE(bindUsbLibrary("libusb-not-installed.so.4"));
    EXPECT_TRUE(isUsbEntryBound("usb_open"));
    sim.resetWithOneBoard();
    EXPECT_NE(connectBoard(), nullptr);
}

class MinimalLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        unbindUsbLibrary();
        ASSERT_TRUE(bindUsbLibrary(MINIMAL_USB_LIBRARY));
        board = minimal.resetWithOneBoard();
    }
    void TearDown() override {
        releaseBoard();
        unbindUsbLibrary();
    }
    SimBoard minimal{MINIMAL_USB_LIBRARY};
    int board = 0;
};

TEST_F(MinimalLibraryTest, MissingEntriesFallBackWhileThePresentOnesWork) {
    const char* present[] = {"usb_open",       "usb_close",        "usb_control_msg",
                             "usb_find_busses", "usb_find_devices", "usb_get_busses"};
    for (const char* name : allEntries) {
        const bool expected = std::find_if(std::begin(present), std::end(present), [&](const char* p) {
                                  return std::string(p) == name;
                              }) != std::end(present);
        EXPECT_EQ(isUsbEntryBound(name), expected) << name;
    }
    EXPECT_EQ(usblib::usb_strerror(), nullptr);
    EXPECT_EQ(usblib::usb_get_version(), nullptr);

    // Without the library's string reader the board answers the descriptor request.
    EXPECT_NE(connectBoard(), nullptr);
    const auto wire = minimal.transfers();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back().request, 6);
}

}  // namespace
