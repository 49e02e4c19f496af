// Writes readings of a HistoryStore into an .xlsx workbook that spreadsheet
// programs read with the right numbers under any locale: times as date-time
// cells in local time with milliseconds, raw values and volts as numbers,
// the state as text.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "history_store.h"
#include "quantity.h"

// What `progress` gets once every row is written, while the workbook is
// closed: seconds for a large one, with no fraction to tell.
constexpr double XLSX_CLOSING = -1;
// The result of an export that `cancel` stopped.
constexpr const char* XLSX_EXPORT_CANCELLED = "cancelled";

struct XlsxExportOptions {
    // Rows per worksheet, the header included; more go on to the next
    // worksheet. The largest a worksheet can hold.
    std::uint32_t rowsPerSheet = 1048576;
    // A day of ticks takes seconds: the fraction of rows written goes to
    // `progress` now and then, then XLSX_CLOSING, then 1 when the file is
    // in place. `cancel`, once true, stops the writing of rows within a few
    // milliseconds; during the closing it is looked at once the workbook is
    // closed, before it takes the file's name. Either way nothing is left
    // behind and a file already at `path` stays as it was.
    std::function<void(double)> progress;
    // A last column with the quantity's value, a number with its decimals.
    std::optional<Quantity> quantity;
    const std::atomic<bool>* cancel = nullptr;
};

// Writes the ticks (and older seconds or minutes, as their means with
// minimum and maximum) in [from, to) to `path` (UTF-8). The workbook is made
// under a temporary name in the same folder and takes `path`'s name only
// when it is complete; a file already there is replaced then, never before.
// Returns the reason for a failure or for stopping, with nothing left behind;
// empty on success.
std::string exportXlsx(const HistoryStore& store, const std::string& path, std::chrono::system_clock::time_point from,
                       std::chrono::system_clock::time_point to, const XlsxExportOptions& options = {});

// Everything the store holds.
std::string exportXlsx(const HistoryStore& store, const std::string& path, const XlsxExportOptions& options = {});
