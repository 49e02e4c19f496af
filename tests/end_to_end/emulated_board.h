// A board on an emulated USB bus, below the real libusb 0.1 library.
//
// umockdev's preload library redirects /dev/bus/usb and the kernel's usbfs
// calls of this process (and of children started with its environment) into
// a testbed: a root hub and the board's device node, whose bytes are the
// device and configuration descriptors libusb reads at every scan. The
// board's control transfers reach `handleIoctl` on umockdev's worker thread,
// which answers them as the board's firmware does: standard descriptors, the
// language-id and manufacturer strings, the ADC requests 35 and 15.
//
// Faults can be switched at any time from any thread; they act on the next
// transfer.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;

class EmulatedBoard {
public:
    enum class Fault {
        None,
        AccessDenied,    // every usbfs call fails with EPERM, as on a node the user may not write to
        ReadTimesOut,    // the read request (15) is never answered: ETIMEDOUT
        VanishesInRead,  // the board is pulled out during the read request: ENODEV, then gone
        HangsInRead,     // the read request is never answered: the caller's transfer blocks for good
    };

    struct Transfer {
        int requestType, request, value, index, length;
        unsigned timeoutMs;
        int result;  // bytes answered, or the negative errno the kernel gives
    };

    static constexpr int VENDOR_ID = 0x16D0;
    static constexpr int PRODUCT_ID = 0x0753;
    static constexpr const char* MANUFACTURER = "Olimex Ltd.";
    static constexpr const char* DEVICE_NODE = "/dev/bus/usb/001/002";

    // Creates the testbed with the board plugged in. Sets UMOCKDEV_DIR for
    // this process and its children.
    EmulatedBoard();
    ~EmulatedBoard();
    EmulatedBoard(const EmulatedBoard&) = delete;
    EmulatedBoard& operator=(const EmulatedBoard&) = delete;

    // Plugged in, reading 0, language-id request answered, no fault, empty log.
    void reset();

    void plugIn();
    void unplug();
    bool pluggedIn() const;

    // Other devices on the bus beside the board and its root hub, each a
    // mouse of another vendor that the lookup passes over: adds or removes
    // devices until `count` are there.
    void setOtherDevices(int count);
    int otherDevices() const;

    // The conversion result request 15 answers for channel 1.
    void setAdcValue(int value);
    // Makes the board stall the language-id request (string descriptor 0).
    void setLanguageRequestStalls(bool stalls);
    // The fault acts on every transfer it concerns from now on, or on the
    // next `times` of them only.
    void setFault(Fault fault, int times = -1);

    // Control transfers that reached the board, oldest first.
    std::vector<Transfer> transfers() const;
    void clearTransfers();
    // File descriptors on the board's node that are open now, in any process.
    // A closed one is noticed by umockdev's worker thread shortly after.
    int openConnections();

    // The testbed's root folder (the value of UMOCKDEV_DIR).
    std::string rootDir() const;

private:
    static int onIoctl(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void onConnected(_UMockdevIoctlBase*, _UMockdevIoctlClient*, void* self);

    void handleIoctl(_UMockdevIoctlClient* client);
    void answerControl(_UMockdevIoctlClient* client);
    // The firmware: fills `reply` and gives its length, or a negative errno.
    // Whether the fault acts on this transfer; counts it down.
    bool faultStrikes(Fault fault);
    int firmware(int requestType, int request, int value, int index, std::vector<unsigned char>& reply);
    void addDeviceLocked();
    void removeDeviceLocked();

    mutable std::recursive_mutex mutex_;
    _UMockdevTestbed* testbed_ = nullptr;
    _UMockdevIoctlBase* handler_ = nullptr;
    bool plugged_ = false;
    int otherDevices_ = 0;
    int adcValue_ = 0;
    bool languageStalls_ = false;
    Fault fault_ = Fault::None;
    int faultsLeft_ = -1;  // -1: until changed
    std::vector<Transfer> log_;
    std::vector<_UMockdevIoctlClient*> clients_;     // every node opening still counted as open
    std::vector<_UMockdevIoctlClient*> unanswered_;  // transfers left hanging, held until the end
};
