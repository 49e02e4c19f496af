// A libusb 0.1 library over a simulated USB world: busses, devices and the
// board's firmware answers, scripted through the functions in sim_control.h.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim_control.h"
#include "usb_abi.h"

#ifdef _WIN32
// Answers libusb 0.1 calls from one global world of busses and devices. A program scans with
// usb_find_busses(), then usb_find_devices(), walks the linked lists, opens a record found there
// and sends control requests, which are logged and then answered from that device's settings.
// Until sim_reset() is called, the first bus scan builds a demo board if there is no bus yet;
// afterwards the world holds what the sim_ functions add. The state is shared without a lock, so
// calls must not overlap.
#define SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int ERR_NODEV = -19;  // the device is gone
constexpr int ERR_PIPE = -32;   // the device stalled the request
constexpr int ERR_INVAL = -22;
constexpr int BOARD_VENDOR = 0x16D0;
constexpr int BOARD_PRODUCT = 0x0753;

// What goes over the wire, named as the board's side knows it (written out
// here, not taken from the board link, which this library tests).
constexpr int VENDOR_IN = 0xC0;      // device-to-host, vendor, device
constexpr int DESCRIPTOR_IN = 0x80;  // device-to-host, standard, device
constexpr int REQ_ADC_INIT = 35;
constexpr int REQ_ADC_READ = 15;
constexpr int GET_DESCRIPTOR = 0x06;
constexpr int STRING_DESCRIPTOR = 0x03;

// The result is returned as it stands and the bytes are copied separately, so a script can claim a
// length that the bytes do not have.
struct Reply {
    int result = 0;
    std::vector<unsigned char> bytes;
};

// The program sees only `record`. Its address identifies the device in usb_open(), and handles
// point at the Device, so it must not move: World holds it by unique_ptr, and growing the vector
// leaves it in place.
struct Device {
    struct usb_device record {};
    int bus = 0;
    // A pulled device keeps its number and settings; it only leaves the bus list at the next
    // device scan, and requests on its open handles fail with ERR_NODEV.
    bool plugged = true;
    bool openFails = false;
    bool waveform = false;
    std::string manufacturer = "Olimexino";
    enum { STRING_OK, STRING_ERROR, STRING_RAW } stringMode = STRING_OK;
    int stringError = ERR_PIPE;
    std::vector<unsigned char> rawString;
    // Scripted answers by request number. One for REQ_ADC_READ takes the place of both adcValue
    // and the waveform.
    std::map<int, Reply> replies;
    int adcValue = 0;
    int readError = 0;  // set from the board file: the read request fails with it
};

struct World {
    std::vector<std::unique_ptr<usb_bus>> busses;
    std::vector<std::unique_ptr<Device>> devices;
    std::deque<SimTransfer> log;
    // Not cleared by sim_reset(), since handles opened before it can still be closed and counted
    // down after it.
    int openHandles = 0;
    int stringReads = 0;
    int initCalls = 0;
    // Set by sim_reset() and never taken back; it shuts out both the demo board and the board
    // file.
    bool scripted = false;
};

World world;

// Seeded misbehaviour for soak runs: devices that come and go, opens, string
// reads and transfers that fail, replies that are short, long or garbage.
struct Chaos {
    int percent = 0;
    std::mt19937 rng;

    // With percent 5 the draws 0 to 4 out of 0 to 99 strike. At 0 nothing is drawn, so the
    // generator does not advance.
    bool strikes() { return percent > 0 && pick(0, 99) < percent; }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    std::vector<unsigned char> garbage(int length) {
        // A negative length must become 0 here, or it would turn into a huge unsigned size.
        std::vector<unsigned char> bytes(std::max(length, 0));
        for (auto& b : bytes) b = static_cast<unsigned char>(pick(0, 255));
        return bytes;
    }
    int error() {
        static const int errors[] = {-110, -32, -19, -5, -71, -2};
        // The upper bound is the last index of `errors`; change the two together.
        return errors[pick(0, 5)];
    }
};
Chaos chaos;
const auto loadTime = std::chrono::steady_clock::now();

// Null for a number out of range, including the -1 of a failed addDevice(), so the sim_ setters
// ignore such devices.
Device* deviceAt(int number) {
    return number >= 0 && number < static_cast<int>(world.devices.size()) ? world.devices[number].get() : nullptr;
}

int addBus() {
    auto bus = std::make_unique<usb_bus>();
    std::memset(bus.get(), 0, sizeof(usb_bus));
    // Names count from 1 while the returned index counts from 0: bus 0 is "001".
    std::snprintf(bus->dirname, sizeof bus->dirname, "%03d", static_cast<int>(world.busses.size()) + 1);
    world.busses.push_back(std::move(bus));
    return static_cast<int>(world.busses.size()) - 1;
}

// Returns the device's number, or -1 for an unknown bus. Numbers and file names count across all
// busses, so the first device on a second bus may be "002". The device shows up in a bus list only
// after the next usb_find_devices().
int addDevice(int bus, int vendorId, int productId, int iManufacturer) {
    if (bus < 0 || bus >= static_cast<int>(world.busses.size())) return -1;
    auto device = std::make_unique<Device>();
    struct usb_device& r = device->record;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.filename, sizeof r.filename, "%03d", static_cast<int>(world.devices.size()) + 1);
    r.descriptor.bLength = 18;
    r.descriptor.bDescriptorType = 1;
    r.descriptor.idVendor = static_cast<unsigned short>(vendorId);
    r.descriptor.idProduct = static_cast<unsigned short>(productId);
    r.descriptor.iManufacturer = static_cast<unsigned char>(iManufacturer);
    r.descriptor.bNumConfigurations = 1;
    device->bus = bus;
    // Every new device accepts the init request with a single zero byte, so a script need not set
    // that up.
    device->replies[REQ_ADC_INIT] = Reply{1, {0}};
    world.devices.push_back(std::move(device));
    return static_cast<int>(world.devices.size()) - 1;
}

// Without a script: one board whose channel 1 swings slowly with a small ripple.
void ensureDemoWorld() {
    // An existing bus means that an earlier scan built the demo or that busses were added by hand;
    // without this check each scan would add another board.
    if (world.scripted || !world.busses.empty()) return;
    int bus = addBus();
    int board = addDevice(bus, BOARD_VENDOR, BOARD_PRODUCT, 1);
    world.devices[board]->waveform = true;
}

int demoWaveform() {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadTime).count();
    const double pi = 3.14159265358979;
    // Stays between 512 - 420 = 92 and 512 + 420 = 932, inside the 10-bit range. At t = 0 it gives
    // 512; at t = 2 the slow swing peaks and the ripple adds 39, giving 931.
    const double level = 512 + 380 * std::sin(2 * pi * t / 8.0) + 40 * std::sin(2 * pi * t / 0.9);
    return std::clamp(static_cast<int>(level), 0, 1023);
}

// The demo board driven from another process, for tests of the unchanged
// program: when SIM_BOARD_FILE names a file, every scan reads "PLUGGED [VALUE]"
// from it ("0" pulls the board, "1 512" plugs it in reading 512, "1 -110"
// plugs it in with its read request failing with that error; a plugged board
// without a value follows the waveform). A missing file changes nothing.
void followBoardFile() {
    const char* path = std::getenv("SIM_BOARD_FILE");
    if (world.scripted || world.devices.empty() || !path) return;
    std::ifstream file(path);
    int plugged = 0;
    // An empty file, or one that does not start with a number, also leaves the board as it was.
    if (!(file >> plugged)) return;
    Device& board = *world.devices.front();
    board.plugged = plugged != 0;
    int value = 0;
    // When no number follows, `value` is 0, so the two lines below clear an earlier value and
    // error.
    board.waveform = !(file >> value);
    // The sign decides: "1 512" sets the value 512 and no error, "1 -110" sets the value 0 and the
    // error -110.
    board.adcValue = value < 0 ? 0 : value;
    board.readError = value < 0 ? value : 0;
}

// Links the plugged devices into their busses' lists, in the order added.
void relinkDevices() {
    // The lists are rebuilt from nothing, so that devices pulled since the last scan drop out.
    for (auto& bus : world.busses) bus->devices = nullptr;
    // The tail of each bus's list so far; null means that the next device becomes its head.
    std::vector<struct usb_device*> last(world.busses.size(), nullptr);
    for (auto& device : world.devices) {
        struct usb_device& r = device->record;
        r.next = r.prev = nullptr;
        if (!device->plugged) continue;
        usb_bus* bus = world.busses[device->bus].get();
        r.bus = bus;
        if (last[device->bus]) {
            last[device->bus]->next = &r;
            r.prev = last[device->bus];
        } else {
            bus->devices = &r;
        }
        last[device->bus] = &r;
    }
}

void record(const SimTransfer& transfer) {
    world.log.push_back(transfer);
    // The oldest transfer goes first, so a full log keeps the latest SIM_LOG_SIZE.
    if (world.log.size() > SIM_LOG_SIZE) world.log.pop_front();
}

std::vector<unsigned char> stringDescriptor(const Device& device, int index) {
    // Comes before the raw mode, so the language list stays readable whatever the manufacturer
    // string is set to do.
    if (index == 0) return {4, 3, 0x09, 0x04};  // supported languages: US English
    if (device.stringMode == Device::STRING_RAW) return device.rawString;
    // The first byte is the total length, the second the descriptor type: "Olimexino" has 9
    // characters, so 2 + 2 * 9 = 20. One byte holds the length of names up to 126 characters.
    std::vector<unsigned char> descriptor{static_cast<unsigned char>(2 + 2 * device.manufacturer.size()), 3};
    // Each character becomes a UTF-16 unit, low byte first with a zero high byte.
    for (unsigned char c : device.manufacturer) {
        descriptor.push_back(c);
        descriptor.push_back(0);
    }
    return descriptor;
}

// Copies no more than the buffer takes but returns `result` unchanged, even when that is larger
// than the buffer or negative.
int copyReply(const std::vector<unsigned char>& bytes, int result, char* buffer, int size) {
    if (buffer && size > 0 && !bytes.empty()) std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), size));
    return result;
}

// A misbehaving answer: an error, a short, long or garbage reply, or a value
// beyond the 10-bit range.
int chaoticReply(int request, char* bytes, int size) {
    switch (chaos.pick(0, 4)) {
        case 0:
            return chaos.error();
        case 1:
            // One byte at most, reported as a length of 0 or 1.
            return copyReply(chaos.garbage(1), chaos.pick(0, 1), bytes, size);
        case 2:
            // Fills the buffer but claims more than it holds: for a size of 2, a length from 3 to
            // 302.
            return copyReply(chaos.garbage(size), size + chaos.pick(1, 300), bytes, size);
        case 3: {
            // The length reported is the length copied; only the content is random.
            const int length = chaos.pick(0, std::max(size, 0));
            return copyReply(chaos.garbage(length), length, bytes, size);
        }
        default: {
            // A reading starts at 1024, one above the largest 10-bit value, so the caller can tell
            // it is impossible; other requests get any 16-bit value.
            const int value = request == REQ_ADC_READ ? chaos.pick(1024, 65535) : chaos.pick(0, 65535);
            return copyReply({static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)},
                             std::min(2, size), bytes, size);
        }
    }
}

}  // namespace

// Borrows the Device, which World owns; several handles may point at the same one.
struct usb_dev_handle {
    Device* device;
};

// ---- the libusb 0.1 interface ----

struct usb_bus* busList = nullptr;  // head of the bus list of the last scan

// Links all busses anew in the order added. The return value is 0 whatever was found, and the
// device lists stay as they were until usb_find_devices().
SIM_EXPORT int usb_find_busses(void) {
    ensureDemoWorld();
    for (size_t i = 0; i < world.busses.size(); ++i) {
        world.busses[i]->next = i + 1 < world.busses.size() ? world.busses[i + 1].get() : nullptr;
        world.busses[i]->prev = i > 0 ? world.busses[i - 1].get() : nullptr;
    }
    busList = world.busses.empty() ? nullptr : world.busses.front().get();
    return 0;
}

SIM_EXPORT int usb_find_devices(void) {
    // The board file and the chaos both change `plugged`, so they must come before the relinking
    // that makes it visible.
    followBoardFile();
    // A strike flips the state, so a device that vanished in one scan can return in a later one.
    for (auto& device : world.devices)
        if (chaos.strikes()) device->plugged = !device->plugged;
    relinkDevices();
    return 0;
}

SIM_EXPORT struct usb_bus* usb_get_busses(void) {
    return busList;
}

// The pointer is compared with the known records, not read, so null or a foreign pointer simply
// opens nothing. The caller owns the handle until usb_close().
SIM_EXPORT usb_dev_handle* usb_open(struct usb_device* dev) {
    for (auto& device : world.devices) {
        if (&device->record != dev) continue;
        // Chaos comes last, so a draw is spent only on an open that would otherwise succeed.
        if (device->openFails || !device->plugged || chaos.strikes()) return nullptr;
        ++world.openHandles;
        return new usb_dev_handle{device.get()};
    }
    return nullptr;
}

// Does not touch the Device, so a handle can still be closed after its device was pulled or
// sim_reset() destroyed it.
SIM_EXPORT int usb_close(usb_dev_handle* dev) {
    if (!dev) return ERR_INVAL;
    --world.openHandles;
    delete dev;
    return 0;
}

SIM_EXPORT int usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int index, char* bytes,
                               int size, int timeout) {
    if (!dev) return ERR_INVAL;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Logged before anything can fail, so requests to a pulled or misbehaving device are recorded
    // too. The time comes from a steady clock: only differences between entries mean something.
    record({requesttype, request, value, index, size, timeout,
            std::chrono::duration_cast<std::chrono::microseconds>(now).count()});
    const Device& device = *dev->device;
    if (!device.plugged) return ERR_NODEV;
    if (chaos.strikes()) return chaoticReply(request, bytes, size);

    // The high byte of `value` is the descriptor type, the low byte the string index: 0x0301 asks
    // for string 1.
    if (requesttype == DESCRIPTOR_IN && request == GET_DESCRIPTOR && (value >> 8) == STRING_DESCRIPTOR) {
        // Index 0 is the language list; it neither counts as a string read nor fails with the
        // scripted error.
        if ((value & 0xFF) != 0) ++world.stringReads;
        if ((value & 0xFF) != 0 && device.stringMode == Device::STRING_ERROR) return device.stringError;
        const auto descriptor = stringDescriptor(device, value & 0xFF);
        // A short buffer cuts the descriptor, whose first byte still tells the full length: with
        // size 2 the default name returns 2 bytes, the first being 20.
        const int count = std::min<int>(static_cast<int>(descriptor.size()), size);
        return copyReply(descriptor, count, bytes, size);
    }
    if (requesttype == VENDOR_IN && request == REQ_ADC_READ && device.readError < 0) return device.readError;
    // A scripted reply to the read request skips this branch and is served by the general lookup
    // below.
    if (requesttype == VENDOR_IN && request == REQ_ADC_READ && !device.replies.count(REQ_ADC_READ)) {
        const int v = device.waveform ? demoWaveform() : device.adcValue;
        // Low byte first: 512 goes out as 0x00, 0x02.
        const std::vector<unsigned char> reply{static_cast<unsigned char>(v & 0xFF),
                                               static_cast<unsigned char>((v >> 8) & 0xFF)};
        return copyReply(reply, std::min(2, size), bytes, size);
    }
    if (requesttype == VENDOR_IN) {
        auto found = device.replies.find(request);
        // A vendor request without a scripted reply stalls.
        if (found == device.replies.end()) return ERR_PIPE;
        return copyReply(found->second.bytes, found->second.result, bytes, size);
    }
    return ERR_PIPE;
}

#ifndef SIM_MINIMAL
// The minimal variant lacks everything below: a library missing entries.

SIM_EXPORT void usb_init(void) {
    ++world.initCalls;
}
SIM_EXPORT void usb_set_debug(int) {}

// Gives the manufacturer for whatever index is asked and returns its length without the
// terminating null. It does not pass through usb_control_msg(), so it leaves no entry in the log.
SIM_EXPORT int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen) {
    if (!dev || !buf || buflen == 0) return ERR_INVAL;
    const Device& device = *dev->device;
    if (!device.plugged) return ERR_NODEV;
    ++world.stringReads;
    if (device.stringMode == Device::STRING_ERROR) return device.stringError;
    // A raw reply is only served through the control request: the simple read stalls.
    if (device.stringMode == Device::STRING_RAW) return ERR_PIPE;
    if (chaos.strikes()) return chaos.error();
    (void)index;
    // One byte is kept for the null: a buffer of 5 gets "Olim" and the result 4. The check for a
    // zero `buflen` above keeps the subtraction from wrapping.
    const size_t n = std::min(device.manufacturer.size(), buflen - 1);
    std::memcpy(buf, device.manufacturer.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

// Goes through the control request, so it is logged, counted and subject to chaos like one sent
// directly.
SIM_EXPORT int usb_get_string(usb_dev_handle* dev, int index, int langid, char* buf, size_t buflen) {
    return usb_control_msg(dev, DESCRIPTOR_IN, GET_DESCRIPTOR, (STRING_DESCRIPTOR << 8) + index, langid, buf,
                           static_cast<int>(buflen), 1000);
}

// The same address as in the bus list, so callers can compare the two.
SIM_EXPORT struct usb_device* usb_device(usb_dev_handle* dev) {
    return dev ? &dev->device->record : nullptr;
}

SIM_EXPORT char* usb_strerror(void) {
    static char text[] = "simulated board";
    return text;
}

// Entry points the program never calls; the simulated board has no such pipes.
SIM_EXPORT int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int) {
    return ERR_PIPE;
}
SIM_EXPORT int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int) {
    return ERR_PIPE;
}
SIM_EXPORT int usb_bulk_write(usb_dev_handle*, int, const char*, int, int) {
    return ERR_PIPE;
}
SIM_EXPORT int usb_bulk_read(usb_dev_handle*, int, char*, int, int) {
    return ERR_PIPE;
}
SIM_EXPORT int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int) {
    return ERR_PIPE;
}
SIM_EXPORT int usb_interrupt_read(usb_dev_handle*, int, char*, int, int) {
    return ERR_PIPE;
}
// This and the calls down to usb_reset() report success without checking the handle or changing
// anything.
SIM_EXPORT int usb_set_configuration(usb_dev_handle*, int) {
    return 0;
}
SIM_EXPORT int usb_claim_interface(usb_dev_handle*, int) {
    return 0;
}
SIM_EXPORT int usb_release_interface(usb_dev_handle*, int) {
    return 0;
}
SIM_EXPORT int usb_set_altinterface(usb_dev_handle*, int) {
    return 0;
}
SIM_EXPORT int usb_resetep(usb_dev_handle*, unsigned int) {
    return 0;
}
SIM_EXPORT int usb_clear_halt(usb_dev_handle*, unsigned int) {
    return 0;
}
SIM_EXPORT int usb_reset(usb_dev_handle*) {
    return 0;
}
SIM_EXPORT int usb_install_service_np(void) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_uninstall_service_np(void) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_install_driver_np(const char*) {
    return ERR_INVAL;
}
SIM_EXPORT const struct usb_version* usb_get_version(void) {
    static const usb_version version{{0, 1, 12, 0}, {0, 1, 12, 0}};
    return &version;
}
// No asynchronous context is ever made: the setup calls fail and leave the caller's pointer unset.
SIM_EXPORT int usb_isochronous_setup_async(usb_dev_handle*, void**, unsigned char, int) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_bulk_setup_async(usb_dev_handle*, void**, unsigned char) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_interrupt_setup_async(usb_dev_handle*, void**, unsigned char) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_submit_async(void*, char*, int) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_reap_async(void*, int) {
    return ERR_INVAL;
}
SIM_EXPORT int usb_free_async(void**) {
    return ERR_INVAL;
}
#endif

// ---- control interface ----

SIM_EXPORT void sim_reset(void) {
    // Would otherwise point at a freed bus until the next scan.
    busList = nullptr;
    world.busses.clear();
    world.devices.clear();
    world.log.clear();
    world.stringReads = 0;
    world.scripted = true;
    chaos.percent = 0;
}

SIM_EXPORT int sim_add_bus(void) {
    return addBus();
}

SIM_EXPORT int sim_add_device(int bus, int vendorId, int productId, int iManufacturer) {
    return addDevice(bus, vendorId, productId, iManufacturer);
}

// Also ends an error or raw mode set earlier; a null text gives an empty name.
SIM_EXPORT void sim_set_manufacturer(int number, const char* text) {
    if (Device* d = deviceAt(number)) {
        d->manufacturer = text ? text : "";
        d->stringMode = Device::STRING_OK;
    }
}

SIM_EXPORT void sim_set_string_error(int number, int error) {
    if (Device* d = deviceAt(number)) {
        d->stringMode = Device::STRING_ERROR;
        d->stringError = error;
    }
}

SIM_EXPORT void sim_set_string_raw(int number, const unsigned char* bytes, int length) {
    if (Device* d = deviceAt(number)) {
        d->stringMode = Device::STRING_RAW;
        // The bytes are copied; null counts as an empty reply whatever the length says.
        d->rawString.assign(bytes, bytes + (bytes ? std::max(length, 0) : 0));
    }
}

SIM_EXPORT void sim_set_open_fails(int number, int fails) {
    if (Device* d = deviceAt(number)) d->openFails = fails != 0;
}

// Replaces an earlier reply to the same request. `result` is not checked against `length`: a
// result of 2 with one byte makes a reply that claims too much.
SIM_EXPORT void sim_set_reply(int number, int request, int result, const unsigned char* bytes, int length) {
    if (Device* d = deviceAt(number)) {
        Reply& reply = d->replies[request];
        reply.result = result;
        reply.bytes.assign(bytes, bytes + (bytes ? std::max(length, 0) : 0));
    }
}

SIM_EXPORT void sim_set_adc_value(int number, int value) {
    if (Device* d = deviceAt(number)) {
        // Not limited to 10 bits, so impossible readings can be set; only the low 16 bits are
        // sent, 70000 arriving as 4464.
        d->adcValue = value;
        d->waveform = false;
        // A scripted reply would otherwise still win over the new value.
        d->replies.erase(REQ_ADC_READ);
    }
}

// Opens and requests notice at once, the bus lists only after the next usb_find_devices().
SIM_EXPORT void sim_set_plugged(int number, int plugged) {
    if (Device* d = deviceAt(number)) d->plugged = plugged != 0;
}

SIM_EXPORT int sim_open_handles(void) {
    return world.openHandles;
}
SIM_EXPORT int sim_string_reads(void) {
    return world.stringReads;
}
SIM_EXPORT int sim_init_calls(void) {
    return world.initCalls;
}
// Stops growing at SIM_LOG_SIZE; clear the log first to count the transfers of one step.
SIM_EXPORT int sim_transfer_count(void) {
    return static_cast<int>(world.log.size());
}

// Index 0 is the oldest transfer kept, so indexes shift once the log is full. Returns -1 and
// writes nothing for a bad index or a null `out`.
SIM_EXPORT int sim_get_transfer(int i, struct SimTransfer* out) {
    if (i < 0 || i >= static_cast<int>(world.log.size()) || !out) return -1;
    *out = world.log[i];
    return 0;
}

SIM_EXPORT void sim_clear_transfers(void) {
    world.log.clear();
}

// The same seed and the same order of calls repeat the same failures. A percent of 0 ends the
// chaos, but devices it pulled stay pulled.
SIM_EXPORT void sim_set_chaos(unsigned seed, int percent) {
    chaos.percent = std::clamp(percent, 0, 100);
    chaos.rng.seed(seed);
}
