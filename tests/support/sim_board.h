// Scripts the simulated board library that the board link has loaded.
//
// The library is reached the way the program reaches it, through the
// platform loader and the library search path; the control functions are
// looked up by name in it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "dynamic_library.h"
#include "sim_control.h"

class SimBoard {
public:
    // The library the program itself loads by name, or the one at `fileName`.
    explicit SimBoard(const char* fileName = platformUsbLibraryName()) : library_(openLibrary(fileName)) {
        if (!library_) throw std::runtime_error(std::string("simulated board not loadable: ") + fileName);
        bind(reset, "sim_reset");
        bind(addBus, "sim_add_bus");
        bind(addDevice, "sim_add_device");
        bind(setManufacturer, "sim_set_manufacturer");
        bind(setStringError, "sim_set_string_error");
        bind(setStringRaw_, "sim_set_string_raw");
        bind(setOpenFails, "sim_set_open_fails");
        bind(setReply_, "sim_set_reply");
        bind(setAdcValue, "sim_set_adc_value");
        bind(setPlugged, "sim_set_plugged");
        bind(openHandles, "sim_open_handles");
        bind(stringReads, "sim_string_reads");
        bind(initCalls, "sim_init_calls");
        bind(transferCount, "sim_transfer_count");
        bind(getTransfer, "sim_get_transfer");
        bind(clearTransfers, "sim_clear_transfers");
        bind(setChaos, "sim_set_chaos");
    }

    // A world with one bus and one board on it; returns the board's number.
    int resetWithOneBoard(int iManufacturer = 1) {
        reset();
        const int bus = addBus();
        return addDevice(bus, 0x16D0, 0x0753, iManufacturer);
    }

    void setStringRaw(int device, const std::vector<unsigned char>& bytes) {
        setStringRaw_(device, bytes.data(), static_cast<int>(bytes.size()));
    }

    void setReply(int device, int request, int result, const std::vector<unsigned char>& bytes = {}) {
        setReply_(device, request, result, bytes.data(), static_cast<int>(bytes.size()));
    }

    std::vector<SimTransfer> transfers() {
        std::vector<SimTransfer> all(transferCount());
        for (int i = 0; i < static_cast<int>(all.size()); ++i) getTransfer(i, &all[i]);
        return all;
    }

    sim_reset_fn reset{};
    sim_add_bus_fn addBus{};
    sim_add_device_fn addDevice{};
    sim_set_manufacturer_fn setManufacturer{};
    sim_set_string_error_fn setStringError{};
    sim_set_open_fails_fn setOpenFails{};
    sim_set_adc_value_fn setAdcValue{};
    sim_set_plugged_fn setPlugged{};
    sim_open_handles_fn openHandles{};
    sim_string_reads_fn stringReads{};
    sim_init_calls_fn initCalls{};
    sim_transfer_count_fn transferCount{};
    sim_get_transfer_fn getTransfer{};
    sim_clear_transfers_fn clearTransfers{};
    sim_set_chaos_fn setChaos{};

private:
    template <typename Function>
    void bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(findLibrarySymbol(library_, name));
        if (!function) throw std::runtime_error(std::string("simulated board lacks ") + name);
    }

    DynamicLibrary library_;
    sim_set_string_raw_fn setStringRaw_{};
    sim_set_reply_fn setReply_{};
};
