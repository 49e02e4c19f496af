// Arbitrary text as a recording: a first line taken for a header must give
// back its quantity's column when that is written again, and every row the
// parser accepts, with or without the quantity's field, goes into a history
// store, which must then count, sum and draw exactly what it took, whatever
// the times and values were.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history_store.h"
#include "recording_reader.h"
#include "recording_row.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> column;
    if (isRecordingHeader(text.substr(0, text.find('\n')), &column) && column) {
        std::optional<std::string> again;
        if (column->empty()) std::abort();
        const std::string written = std::string(RECORDING_HEADER) + "," + csvField(*column);
        if (!isRecordingHeader(written, &again) || again != column) std::abort();
    }
    HistoryStore store;
    long long readings = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        for (const bool withQuantity : {false, true}) {
            Reading reading;
            if (!parseRecordingRow(text.substr(start, end - start), reading, withQuantity)) continue;
            const bool ok = reading.state == ReadingState::ok;
            if (ok && (reading.raw < 0 || reading.raw > 65535)) std::abort();
            if (!ok && reading.raw != 0) std::abort();
            if (store.append(reading) && ok) ++readings;
        }
        start = end + 1;
    }
    if (store.empty()) return 0;
    const auto first = *store.firstTime(), last = *store.lastTime() + std::chrono::milliseconds(1);
    const HistoryStatistics stats = store.statistics(first, last);
    if (stats.readings != readings || stats.missing < 0) std::abort();
    if (readings > 0 && (stats.min > stats.max || stats.mean < stats.min || stats.mean > stats.max)) std::abort();
    std::vector<HistoryColumn> columns(97);
    store.columns(first, last, columns);
    bool anyData = false;
    for (const HistoryColumn& column : columns) {
        if (column.hasData && (column.min > column.max || column.min < stats.min || column.max > stats.max))
            std::abort();
        anyData = anyData || column.hasData;
    }
    if (anyData != (readings > 0)) std::abort();
    if (!store.nearest(first + (last - first) / 2)) std::abort();
    return 0;
}
