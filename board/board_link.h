// The board: an Olimexino whose firmware answers two vendor requests on the
// default control pipe, one to configure its ADC and one to read a channel.
// This is the only header of the board link the window uses.
#pragma once

#include <cstdint>
#include <cstdio>

struct usb_dev_handle;
using DeviceHandle = usb_dev_handle*;  // null: no board

constexpr int BOARD_VENDOR_ID = 0x16D0;
constexpr int BOARD_PRODUCT_ID = 0x0753;
constexpr int REQ_ADC_INIT = 35;
constexpr int REQ_ADC_READ = 15;
constexpr int ADC_CHANNEL = 1;
constexpr int ADC_REFERENCE = 0;
// How long the board is left alone after a good read before the next request.
constexpr int PAUSE_AFTER_READ_MS = 100;

// The board the read works on: the sampling cycle stores every connectBoard result here.
extern DeviceHandle deviceHandle;
// Result of the last board request: bytes transferred, or a negative error.
extern int32_t tbStatus;
// Reply buffer shared by both board requests.
extern unsigned char rxBuffer[8];
// Value composed by the last channel read.
extern int32_t lastAdcValue;

// Binds the USB library when needed, rescans all busses and opens the board.
// The handle returned by the previous call is closed first, so at most one
// board handle is open at any time. Null when no board was found.
DeviceHandle connectBoard();

// Closes the handle of the last connectBoard, if any (at shutdown).
void releaseBoard();

// Sends the configure request with the given reference selector.
void startAdc(DeviceHandle handle, int reference);

// Reads one ADC channel: reply bytes 0 and 1, little-endian.
int sampleAdcChannel(DeviceHandle handle, int channel);

// The two lines that report a failed read with the status of its request.
void reportFailedRead(std::FILE* report, int status);

// Reads channel 1 of the board in deviceHandle. A failed read prints two
// report lines on `report` (standard output unless a caller keeps that for
// something else; none if null: the caller reports from tbStatus) and gives 0. A good read returns at once: the caller
// leaves the board alone for PAUSE_AFTER_READ_MS afterwards, without holding
// its own thread still for that long.
int readBoardValue(std::FILE* report = stdout);

// Whether the last readBoardValue got its reading.
bool lastReadGood();
