// One line of a recording: a CSV row per sampling tick, formatted without the
// toolkit and whatever the user's locale.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "quantity.h"
#include "reading.h"

// The first line of every recording without a quantity; a file that starts
// neither so nor so with a quantity's column after it is not one.
constexpr const char* RECORDING_HEADER = "time,raw,volts,state";

// The first line of a recording, without its line end: RECORDING_HEADER,
// and with a quantity its column ("Füllstand [cm]") as a fifth, quoted as
// CSV needs it.
std::string recordingHeader(const std::optional<Quantity>& quantity);

// A field of a CSV line as RFC 4180 writes it: in double quotes, inner ones
// doubled, when it holds a comma, a quote or a line break, or begins or ends
// with a blank (which a spreadsheet would otherwise trim); else as it is.
std::string csvField(const std::string& text);

// Whether the first line of a file, up to its \n, is a recording's header,
// with or without a quantity's column; the \r of a Windows line end may end
// it, as a recording may have begun on the other platform. `quantityColumn`,
// if given, gets the column's name without its quotes, or nullopt.
bool isRecordingHeader(std::string_view firstLine, std::optional<std::string>* quantityColumn = nullptr);

// Why a file whose first line is no recording's header is refused, as both
// programs and the history say it.
std::string notARecordingReason();

// Why a recording whose header is `found` is not continued by one whose
// header is `expected` (another quantity, or one with and one without): its
// rows would not fit the columns. Both programs say it so.
std::string otherColumnsReason(const std::string& found, const std::string& expected);

#ifdef _WIN32
constexpr const char* RECORDING_LINE_END = "\r\n";
#else
constexpr const char* RECORDING_LINE_END = "\n";
#endif

// "ok", "read-error", "no-board": a state as recordings and messages name it.
const char* stateName(ReadingState state);

// "2026-12-16T09:30:01.123+01:00": local calendar time, milliseconds and the
// offset from UTC in minutes (negative west of Greenwich).
std::string isoTimestamp(const std::tm& local, int milliseconds, int utcOffsetMinutes);

// The same for a moment of the system clock, in the user's time zone.
std::string localIsoTimestamp(std::chrono::system_clock::time_point moment);

// The local time's offset from UTC at `moment` in minutes (east positive),
// daylight saving time included.
int utcOffsetMinutes(std::chrono::system_clock::time_point moment);

// "+01:00", "-05:30": an offset as the timestamps write it.
std::string utcOffsetText(int minutes);

// The calendar time in the user's time zone, daylight saving time included,
// of a moment in whole seconds since the epoch.
std::tm localCalendarTime(std::time_t moment);

// One whole row with its line end. raw is the composed value the board gave,
// level its scaled value (the volts column shows level x 3.6 as the value box
// does); both stay empty unless the state is ok.
std::string recordingRow(const std::string& time, ReadingState state, int raw, float level);

// The row of a reading: its time in the user's time zone, its raw value and
// volts, and with a quantity its value as a fifth field (empty unless ok).
std::string recordingRow(const Reading& reading, const std::optional<Quantity>& quantity = std::nullopt);

// Whether a line (without its line end) has the shape of a row: a timestamp
// as isoTimestamp writes it, two fields and a state name, and perhaps a
// quantity's value after it. Tells a recording that lost its header from a
// file of another program.
bool looksLikeRecordingRow(const std::string& line);
