// One line of a recording: a CSV row per sampling tick, formatted without the
// toolkit and whatever the user's locale.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "reading.h"

// The first line of every recording; a file that starts otherwise is not one.
constexpr const char* RECORDING_HEADER = "time,raw,volts,state";

// Whether the first line of a file, up to its \n, is the header; the \r of
// a Windows line end may end it, as a recording may have begun on the other
// platform.
bool isRecordingHeader(std::string_view firstLine);

// Why a file whose first line is not the header is refused, as both programs
// and the history say it.
std::string notARecordingReason();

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

// The calendar time in the user's time zone, daylight saving time included,
// of a moment in whole seconds since the epoch.
std::tm localCalendarTime(std::time_t moment);

// One whole row with its line end. raw is the composed value the board gave,
// level its scaled value (the volts column shows level x 3.6 as the value box
// does); both stay empty unless the state is ok.
std::string recordingRow(const std::string& time, ReadingState state, int raw, float level);

// The row of a reading: its time in the user's time zone, its raw value and volts.
std::string recordingRow(const Reading& reading);

// Whether a line (without its line end) has the shape of a row: a timestamp
// as isoTimestamp writes it, two fields and a state name. Tells a recording
// that lost its header from a file of another program.
bool looksLikeRecordingRow(const std::string& line);
