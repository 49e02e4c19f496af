/*
 * Builds a umockdev testbed holding a root hub and a board, and answers the usbfs calls made on
 * the board's node. The constructor adds both devices and then attaches the handler; from there a
 * call passes through onIoctl and handleIoctl, and a control transfer goes on to answerControl,
 * which asks firmware for the reply, copies it to the caller and logs it. Setters and callbacks
 * share the board's state under mutex_, which is recursive because onConnected calls
 * openConnections while holding it. Helpers ending in Locked, and faultStrikes, rely on the
 * caller's lock.
 */
#include "emulated_board.h"

#include <sys/ioctl.h>
// sys/ioctl.h first: the usbfs header builds its request numbers with _IOWR.
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr const char* HUB_SYSPATH = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* BOARD_SYSPATH = "/devices/pci0000:00/0000:00:14.0/usb1/1-1";
// Has to agree with DEVICE_NODE: deviceRecord turns 2 into bus/usb/001/002, the node the ioctl
// handler is attached to.
constexpr int BOARD_DEVNUM = 2;

// bLength, bDescriptorType, bcdUSB, class/subclass/protocol, bMaxPacketSize0,
// idVendor, idProduct, bcdDevice, iManufacturer, iProduct, iSerialNumber,
// bNumConfigurations.
const unsigned char BOARD_DEVICE[] = {0x12, 0x01, 0x10, 0x01, 0xFF, 0x00, 0x00, 0x08, 0xD0,
                                      0x16, 0x53, 0x07, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01};
// One configuration, one vendor-class interface with one interrupt endpoint
// (libusb 0.1 rejects a configuration without endpoints).
const unsigned char BOARD_CONFIG[] = {0x09, 0x02, 0x19, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,  //
                                      0x09, 0x04, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00,  //
                                      0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};
const unsigned char HUB_DEVICE[] = {0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x00, 0x40, 0x6B,
                                    0x1D, 0x02, 0x00, 0x06, 0x01, 0x03, 0x02, 0x01, 0x01};
const unsigned char HUB_CONFIG[] = {0x09, 0x02, 0x19, 0x00, 0x01, 0x01, 0x00, 0xE0, 0x00,  //
                                    0x09, 0x04, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00,  //
                                    0x07, 0x05, 0x81, 0x03, 0x04, 0x00, 0x0C};
// A mouse of another vendor: a HID interface with one interrupt endpoint.
const unsigned char OTHER_DEVICE[] = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x6D,
                                      0x04, 0x77, 0xC0, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01};
const unsigned char OTHER_CONFIG[] = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32,  //
                                      0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x02, 0x00,  //
                                      0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00,  //
                                      0x07, 0x05, 0x81, 0x03, 0x04, 0x00, 0x0A};
// Other devices sit on the ports after the board's, with the node numbers after its.
constexpr int FIRST_OTHER_DEVNUM = BOARD_DEVNUM + 1;
// Port 1 belongs to the board, so index 0 gives 1-2 and index 1 gives 1-3.
std::string otherSyspath(int index) {
    return std::string(HUB_SYSPATH) + "/1-" + std::to_string(index + 2);
}

const unsigned char LANGUAGE_IDS[] = {0x04, 0x03, 0x09, 0x04};  // US English only
constexpr const char* PRODUCT = "Olimexino ADC";

constexpr int STANDARD_IN = 0x80;
constexpr int VENDOR_IN = 0xC0;
constexpr int GET_DESCRIPTOR = 6;
constexpr int REQ_ADC_INIT = 35;
constexpr int REQ_ADC_READ = 15;

// Writes two byte arrays as one run of hex digits, so the bytes 0x12, 0x01 become "1201". The
// callers pass a device descriptor and then its configuration, the order in which a usbfs node
// holds them.
std::string hex(const unsigned char* a, size_t n, const unsigned char* b, size_t m) {
    std::string out;
    char digits[3];
    for (size_t i = 0; i < n + m; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", i < n ? a[i] : b[i - n]);
        out += digits;
    }
    return out;
}

// A udev record of a USB device: sysfs path, node bytes, node number.
std::string deviceRecord(const char* syspath, int devnum, const std::string& nodeBytes) {
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", devnum);
    // The minor number is one below the node number on this first bus: node 2 becomes 189:1. The
    // bus number is fixed at 1 in the path and in the attribute, so both have to change together.
    return std::string("P: ") + syspath + "\nN: " + node + "=" + nodeBytes +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device" + "\nE: DEVNAME=/dev/" + node +
           "\nA: dev=189:" + std::to_string(devnum - 1) + "\nA: busnum=1\nA: devnum=" + std::to_string(devnum) + "\n";
}

// The first byte is the total length, two header bytes plus two for each character: the 11
// characters of "Olimex Ltd." give 24. Being one byte, it can describe at most 126 characters. The
// zero after each character is the high half of a UTF-16 unit, so the text has to be ASCII.
std::vector<unsigned char> stringDescriptor(const std::string& text) {
    std::vector<unsigned char> d{static_cast<unsigned char>(2 + 2 * text.size()), 0x03};
    for (char c : text) {
        d.push_back(static_cast<unsigned char>(c));
        d.push_back(0);
    }
    return d;
}

void addRecord(UMockdevTestbed* testbed, const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
        // The message belongs to the GError, so it is copied before the error is freed.
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev rejected a device: " + message);
    }
}

}  // namespace

EmulatedBoard::EmulatedBoard() {
    testbed_ = umockdev_testbed_new();
    // libusb 0.1 gives up on /dev/bus/usb for good when it is empty at
    // usb_init, so the root hub is always there. Its node is a plain file:
    // its usbfs calls fail, which libusb ignores.
    addRecord(testbed_,
              deviceRecord(HUB_SYSPATH, 1, hex(HUB_DEVICE, sizeof HUB_DEVICE, HUB_CONFIG, sizeof HUB_CONFIG)));
    {
        // addDeviceLocked expects the mutex to be held. No callback can run yet, because the
        // handler is created further down.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        addDeviceLocked();
    }
    handler_ = umockdev_ioctl_base_new();
    // Both signals are connected before the node is attached, so the first opening of it is
    // already seen. `this` travels as user data, which the static callbacks cast back.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    g_signal_connect(handler_, "client-connected", G_CALLBACK(onConnected), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, DEVICE_NODE, handler_, &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev cannot emulate the board's node: " + message);
    }
}

// Detaches the handler before releasing it and the testbed. The references that onConnected and
// answerControl took on clients are given back here, including those of transfers that were never
// answered.
EmulatedBoard::~EmulatedBoard() {
    umockdev_testbed_detach_ioctl(testbed_, DEVICE_NODE, nullptr);
    g_object_unref(handler_);
    g_object_unref(testbed_);
    for (auto* client : clients_) g_object_unref(client);
    for (auto* client : unanswered_) g_object_unref(client);
}

// Leaves the devices added by setOtherDevices and the list of open clients as they are. A board
// that is still plugged in is not added a second time.
void EmulatedBoard::reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!plugged_) addDeviceLocked();
    adcValue_ = 0;
    languageStalls_ = false;
    fault_ = Fault::None;
    faultsLeft_ = -1;
    log_.clear();
}

void EmulatedBoard::plugIn() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!plugged_) addDeviceLocked();
}

void EmulatedBoard::unplug() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (plugged_) removeDeviceLocked();
}

bool EmulatedBoard::pluggedIn() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return plugged_;
}

void EmulatedBoard::setOtherDevices(int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // At most one of the two loops runs. Going from 0 to 2 adds ports 1-2 and 1-3 with node
    // numbers 3 and 4. The counter moves after each successful add, so it stays right if addRecord
    // throws.
    for (; otherDevices_ < count; ++otherDevices_)
        addRecord(testbed_, deviceRecord(otherSyspath(otherDevices_).c_str(), FIRST_OTHER_DEVNUM + otherDevices_,
                                         hex(OTHER_DEVICE, sizeof OTHER_DEVICE, OTHER_CONFIG, sizeof OTHER_CONFIG)));
    // Removes the highest port first, so the remaining devices keep the indexes 0 to otherDevices_
    // - 1.
    for (; otherDevices_ > count; --otherDevices_)
        umockdev_testbed_remove_device(testbed_, ("/sys" + otherSyspath(otherDevices_ - 1)).c_str());
}

int EmulatedBoard::otherDevices() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return otherDevices_;
}

void EmulatedBoard::setAdcValue(int value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    adcValue_ = value;
}

void EmulatedBoard::setLanguageRequestStalls(bool stalls) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    languageStalls_ = stalls;
}

void EmulatedBoard::setFault(Fault fault, int times) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // One fault is held at a time, so a new one replaces the old one and its remaining count. With
    // `times` 0 it never strikes.
    fault_ = fault;
    faultsLeft_ = times;
}

// Asking uses up a strike, so callers must test their other conditions first. With a count of 2,
// the first call leaves 1, the second clears the fault, and both return true; the third returns
// false. A count of -1 is never lowered, and asking about a different fault changes nothing.
bool EmulatedBoard::faultStrikes(Fault fault) {
    if (fault_ != fault || faultsLeft_ == 0) return false;
    if (faultsLeft_ > 0 && --faultsLeft_ == 0) fault_ = Fault::None;
    return true;
}

std::vector<EmulatedBoard::Transfer> EmulatedBoard::transfers() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk through it while the worker
    // thread logs more transfers.
    return log_;
}

void EmulatedBoard::clearTransfers() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

int EmulatedBoard::openConnections() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // umockdev of this generation never emits client-vanished; the client's
    // own flag tells when its node was closed.
    auto closed = std::remove_if(clients_.begin(), clients_.end(), [](UMockdevIoctlClient* client) {
        // The predicate also releases the reference held for a closed client. It runs once per
        // entry, so no reference is dropped twice, and the erase below discards the leftover
        // pointers.
        if (umockdev_ioctl_client_get_connected(client)) return false;
        g_object_unref(client);
        return true;
    });
    clients_.erase(closed, clients_.end());
    return static_cast<int>(clients_.size());
}

std::string EmulatedBoard::rootDir() const {
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string result = dir;
    // The returned string is the caller's to free, so it is copied first.
    g_free(dir);
    return result;
}

// The node is added and removed; the ioctl handler stays attached to its
// name, so a replugged board answers again.
void EmulatedBoard::addDeviceLocked() {
    addRecord(testbed_, deviceRecord(BOARD_SYSPATH, BOARD_DEVNUM,
                                     hex(BOARD_DEVICE, sizeof BOARD_DEVICE, BOARD_CONFIG, sizeof BOARD_CONFIG)));
    // Set after addRecord, which throws if the device is refused, so the flag does not claim a
    // board that was not added.
    plugged_ = true;
}

void EmulatedBoard::removeDeviceLocked() {
    // Removal takes the full path with /sys in front, while the record that added the device
    // leaves that prefix out.
    umockdev_testbed_remove_device(testbed_, (std::string("/sys") + BOARD_SYSPATH).c_str());
    plugged_ = false;
}

int EmulatedBoard::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    static_cast<EmulatedBoard*>(self)->handleIoctl(client);
    // TRUE tells umockdev that the request has been taken over, even when handleIoctl leaves it
    // unanswered for the hanging read.
    return TRUE;
}

void EmulatedBoard::onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* board = static_cast<EmulatedBoard*>(self);
    std::lock_guard<std::recursive_mutex> lock(board->mutex_);
    // The extra reference keeps the client object alive after its node is closed, so that
    // openConnections can still ask for its connected flag.
    board->clients_.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
    if (board->clients_.size() > 64) board->openConnections();  // keep the list short over long runs
}

// Each path completes the client exactly once, apart from the hanging read in answerControl.
// Requests refused here never reach the log, which records control transfers answered further
// down. The access fault is tested before the plugged state, so a counted one is used up even
// while the board is unplugged.
void EmulatedBoard::handleIoctl(UMockdevIoctlClient* client) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const unsigned long request = umockdev_ioctl_client_get_request(client);

    // usbfs refuses every request on a node opened read-only, and on a
    // device that is gone.
    if (faultStrikes(Fault::AccessDenied)) return umockdev_ioctl_client_complete(client, -1, EPERM);
    if (!plugged_) return umockdev_ioctl_client_complete(client, -1, ENODEV);

    if (request == USBDEVFS_CONTROL) return answerControl(client);
    if (request == USBDEVFS_CONNECTINFO) {
        UMockdevIoctlData* info = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                              sizeof(usbdevfs_connectinfo), nullptr);
        if (!info) return umockdev_ioctl_client_complete(client, -1, EFAULT);
        auto* connectInfo = reinterpret_cast<usbdevfs_connectinfo*>(info->data);
        // The buffer is filled before the call is completed, and its reference is released only
        // afterwards.
        connectInfo->devnum = BOARD_DEVNUM;
        connectInfo->slow = 0;
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(info);
        return;
    }
    // USBDEVFS_IOCTL asks the hub driver for its ports: the board is no hub.
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
}

void EmulatedBoard::answerControl(UMockdevIoctlClient* client) {
    UMockdevIoctlData* setup =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer), nullptr);
    if (!setup) return umockdev_ioctl_client_complete(client, -1, EFAULT);
    // The argument is a pointer to this struct in the caller's memory; the resolved copy in
    // `setup` is also needed below to follow the struct's own data pointer.
    const auto ctrl = *reinterpret_cast<const usbdevfs_ctrltransfer*>(setup->data);
    // faultStrikes comes last because it counts down: other requests, such as the ADC init, must
    // not use up the fault. Returning releases the mutex, so the board still serves other calls
    // while this one hangs. The hanging transfer is not logged.
    if (ctrl.bRequestType == VENDOR_IN && ctrl.bRequest == REQ_ADC_READ && faultStrikes(Fault::HangsInRead)) {
        // Never completed: the caller waits on umockdev's socket as on a
        // kernel call that does not come back, whatever its time-out.
        unanswered_.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
        g_object_unref(setup);
        return;
    }

    std::vector<unsigned char> reply;
    int result = firmware(ctrl.bRequestType, ctrl.bRequest, ctrl.wValue, ctrl.wIndex, reply);
    UMockdevIoctlData* data = nullptr;
    if (result >= 0 && !reply.empty() && ctrl.wLength > 0) {
        // Follows the data pointer inside the struct to the caller's buffer of wLength bytes.
        data = umockdev_ioctl_data_resolve(setup, offsetof(usbdevfs_ctrltransfer, data), ctrl.wLength, nullptr);
        if (!data) {
            result = -EFAULT;
        } else {
            // A reply is cut to what the caller asked for, and a short one stays short: the 2 ADC
            // bytes for a request of 8 give a result of 2.
            result = static_cast<int>(std::min<size_t>(reply.size(), ctrl.wLength));
            std::memcpy(data->data, reply.data(), static_cast<size_t>(result));
        }
    } else if (result > 0) {
        // With a requested length of zero nothing was copied, so the reply's length must not be
        // reported as transferred.
        result = 0;
    }
    // Logged after the cut, so `result` is what the caller gets, and before the completion, so the
    // entry exists once the caller's transfer returns.
    log_.push_back({ctrl.bRequestType, ctrl.bRequest, ctrl.wValue, ctrl.wIndex, ctrl.wLength, ctrl.timeout, result});
    // The kernel interface splits a failure in two: -EPIPE becomes the return value -1 with errno
    // EPIPE.
    if (result < 0)
        umockdev_ioctl_client_complete(client, -1, -result);
    else
        umockdev_ioctl_client_complete(client, result, 0);
    if (data) g_object_unref(data);
    g_object_unref(setup);
}

// Decides the answer from the setup fields alone and leaves copying, cutting and completing to
// answerControl. On an error `reply` stays empty. Strings 1 and 2 are given only for language
// 0x0409, the one listed in LANGUAGE_IDS; another language stalls.
int EmulatedBoard::firmware(int requestType, int request, int value, int index, std::vector<unsigned char>& reply) {
    if (requestType == STANDARD_IN && request == GET_DESCRIPTOR) {
        // The descriptor type is in the high byte and its number in the low one: 0x0301 asks for
        // type 3, number 1, the manufacturer string.
        const int type = value >> 8, number = value & 0xFF;
        if (type == 1) {
            reply.assign(BOARD_DEVICE, BOARD_DEVICE + sizeof BOARD_DEVICE);
        } else if (type == 2 && number == 0) {
            reply.assign(BOARD_CONFIG, BOARD_CONFIG + sizeof BOARD_CONFIG);
        } else if (type == 3 && number == 0) {
            if (languageStalls_) return -EPIPE;
            reply.assign(LANGUAGE_IDS, LANGUAGE_IDS + sizeof LANGUAGE_IDS);
        } else if (type == 3 && (number == 1 || number == 2) && index == 0x0409) {
            reply = stringDescriptor(number == 1 ? MANUFACTURER : PRODUCT);
        } else {
            return -EPIPE;
        }
        return static_cast<int>(reply.size());
    }
    // Succeeds without data, whatever reference is passed in `value`.
    if (requestType == VENDOR_IN && request == REQ_ADC_INIT) return 0;
    if (requestType == VENDOR_IN && request == REQ_ADC_READ) {
        // Fails at once instead of waiting out the caller's time-out, which keeps the tests quick.
        if (faultStrikes(Fault::ReadTimesOut)) return -ETIMEDOUT;
        if (faultStrikes(Fault::VanishesInRead)) {
            // handleIoctl already holds the mutex here. Once plugged_ is false, later requests get
            // ENODEV there until plugIn or reset brings the board back.
            removeDeviceLocked();
            return -ENODEV;
        }
        // The low byte of `value` selects the channel, and channels other than 1 read as 0. The
        // sample goes out low byte first, so 0x1234 is sent as 0x34, 0x12; bits above the
        // sixteenth are dropped.
        const int sample = (value & 0xFF) == 1 ? adcValue_ : 0;
        reply = {static_cast<unsigned char>(sample & 0xFF), static_cast<unsigned char>((sample >> 8) & 0xFF)};
        return 2;
    }
    return -EPIPE;  // the firmware stalls whatever it does not know
}
