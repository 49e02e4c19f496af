// The history window's texts: the span shown and its statistics, in volts,
// converter units or a quantity, always with a decimal point. Times are local.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "history_store.h"
#include "history_unit.h"
#include "history_view.h"

// " V", after a value in volts.
extern const wxString VOLTS_UNIT;

// A number with a decimal point, whatever the locale.
wxString decimalText(double value, int decimals);

// "1.802 V" for a raw value in volts, "512" in converter units (a mean
// "512.3"), "42.70 cm" as a quantity.
wxString historyValueText(double raw, const HistoryUnit& unit, bool mean = false);

// "10:00:07", with the date in front where `withDate`; in the hour that the
// change from summer time repeats, with the offset from UTC after it
// ("02:30:00 +02:00", "02:30:00 +01:00").
wxString historyTimeText(std::chrono::system_clock::time_point time, bool withDate, bool milliseconds);

// The same, never with the offset: what the clock on the wall shows.
wxString wallClockText(std::chrono::system_clock::time_point time, bool withDate, bool milliseconds);

// " +02:00" where the local time at `time` comes twice (the hour the change
// from summer time repeats), else "".
wxString repeatedTimeOffset(std::chrono::system_clock::time_point time);

// Whether a stretch lies not all within today, local time: its times then
// carry their date.
bool needsDate(const TimeStretch& stretch);

// "10 s", "7.5 s", "2 min 30 s", "3 h 5 min", "2 T 4 h", "30 T".
wxString durationText(std::chrono::milliseconds length);

// "Zeitraum: 10:00:00 – 10:00:10 (10 s)".
wxString spanText(const TimeStretch& stretch);

struct HistoryStatisticsTexts {
    wxString minimum, maximum, mean, readings, missing;
};

// "Messpunkt: 10:00:03.100, 3.600 V": the reading under the pointer or at
// the keyboard's cursor; for older data the second or minute that holds it.
wxString pointText(const std::optional<HistoryPoint>& point, const HistoryUnit& unit, bool withDate);

// After a recording has been read: "", or "3 Zeilen übersprungen" for the
// malformed rows; "Lesen abgebrochen nach 120 Zeilen" when it was stopped.
wxString readingEndText(bool cancelled, std::int64_t rows, std::int64_t skipped);

// "12 Zeilen mit anderem Wert der Messgröße": rows of a recording whose raw
// value had been recorded with another value of the quantity before.
wxString quantityDisagreementText(std::int64_t rows);

HistoryStatisticsTexts statisticsTexts(const ShownStatistics& statistics, const TimeStretch& stretch,
                                       const HistoryUnit& unit);
