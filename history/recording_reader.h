// Reads a recording (the CSV the window and the logger write) into a
// HistoryStore. It is meant to run off the GUI thread: it reports its
// progress and stops soon after it is asked to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "history_store.h"
#include "quantity.h"
#include "reading.h"

struct RecordingReadResult {
    enum class Status {
        read,           // every row is in the store, or counted in `skipped`
        notARecording,  // the first line is not the recording's header; nothing was stored
        unreadable,     // the file could not be opened or read; `reason` says why
        cancelled,      // stopped on request; the store holds the rows read so far
    };
    Status status = Status::read;
    std::string reason;        // one line for the user, empty when read
    std::int64_t rows = 0;     // rows stored
    std::int64_t skipped = 0;  // malformed rows: cut, a bad number, an unknown state, time going backwards
    // The name of the recording's fifth column, "Füllstand [cm]", when it was
    // recorded with a quantity: once its header was read.
    std::optional<std::string> quantityColumn;
    // That quantity as its rows tell it (see RecordedQuantity), once read;
    // `disagreeing` rows gave a raw value another value than before.
    std::optional<Quantity> quantity;
    std::int64_t disagreeing = 0;
};

// One row without its line end. False when it is malformed: a field missing
// or too many, a time that is not "2026-12-16T09:30:01.123+01:00" or no such
// day, a raw value outside 0..65535 or volts that do not match it, values
// on a row without a reading, or an unknown state. `withQuantity`: the row
// has a fifth field, the quantity's value, a number with a decimal point on
// a reading and empty otherwise, given to `value` where one is asked for.
bool parseRecordingRow(std::string_view row, Reading& reading, bool withQuantity = false,
                       std::string_view* value = nullptr);

// Whether `path` begins with a recording's header: `read` (and no rows, but
// its quantity's column), `notARecording` or `unreadable`. Reads only the
// first line, so that it may run where waiting is not allowed.
RecordingReadResult checkRecordingHeader(const std::string& path);

// Reads `path` (UTF-8) into `store`, rows with \n or \r\n line ends.
// `progress` gets the fraction of the file read, now and then; `cancel`,
// when it becomes true, stops the reading within a few milliseconds.
RecordingReadResult readRecording(const std::string& path, HistoryStore& store,
                                  const std::function<void(double)>& progress = nullptr,
                                  const std::atomic<bool>* cancel = nullptr);
