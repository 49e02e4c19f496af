/* Control interface of the simulated board library.
 *
 * The simulated library exports the libusb 0.1 functions over a scripted set
 * of busses and devices, and these functions to script it. Tests look them up
 * by name in the loaded library. Until sim_reset() is called the library holds
 * one board whose channel 1 follows a slow waveform (the demo). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* One recorded control transfer, as it went over the wire, and when: on the
 * steady (monotonic) clock, in microseconds. */
struct SimTransfer {
    int requestType, request, value, index, length, timeout;
    long long microseconds;
};

/* Answer of a device to one request number. result < 0 fails the transfer
 * with that error; otherwise the transfer reports `result` bytes and copies
 * min(length, wLength) bytes of `bytes` into the caller's buffer. */

/* Empties the world: no busses, no devices, no log. */
typedef void (*sim_reset_fn)(void);
/* Adds a bus; returns its number. */
typedef int (*sim_add_bus_fn)(void);
/* Adds a plugged device to a bus; returns its number. Its string is "Olimexino",
 * request 35 answers 1 byte and request 15 answers the ADC value (0). */
typedef int (*sim_add_device_fn)(int bus, int vendorId, int productId, int iManufacturer);
typedef void (*sim_set_manufacturer_fn)(int device, const char* text);
/* Both the library's string reader and the descriptor request fail with error. */
typedef void (*sim_set_string_error_fn)(int device, int error);
/* The library's string reader fails; the descriptor request answers these bytes. */
typedef void (*sim_set_string_raw_fn)(int device, const unsigned char* bytes, int length);
typedef void (*sim_set_open_fails_fn)(int device, int fails);
typedef void (*sim_set_reply_fn)(int device, int request, int result, const unsigned char* bytes, int length);
typedef void (*sim_set_adc_value_fn)(int device, int value);
/* Unplugged devices vanish from the next scan; transfers on their open handles fail with -ENODEV. */
typedef void (*sim_set_plugged_fn)(int device, int plugged);
typedef int (*sim_open_handles_fn)(void);
/* Calls of the library's string reader plus string descriptor requests. */
typedef int (*sim_string_reads_fn)(void);
typedef int (*sim_init_calls_fn)(void);
/* The transfer log keeps the latest SIM_LOG_SIZE transfers. */
typedef int (*sim_transfer_count_fn)(void);
typedef int (*sim_get_transfer_fn)(int i, struct SimTransfer* out);
typedef void (*sim_clear_transfers_fn)(void);
/* Seeded misbehaviour, for soak runs: with `percent` probability each scan
 * unplugs or replugs a device, and each open, string read or transfer fails or
 * answers short, long, garbage or out-of-range. 0 switches it off. */
typedef void (*sim_set_chaos_fn)(unsigned seed, int percent);

#define SIM_LOG_SIZE 1024

#ifdef __cplusplus
}
#endif
