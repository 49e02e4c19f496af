// What the window shows, written out once for every test that looks at it:
// the texts on screen and the place of the chart field. Literal values on
// purpose, never taken from the program's own headers, so that a change
// there shows up as a failing test.
#pragma once

#include <string>

// The history window's title: of the running measurement, and of a recording
// by its file name (UTF-8, with an en dash).
inline const std::string HISTORY_TITLE = "Pegelblick \xE2\x80\x93 Verlauf";
inline std::string historyTitleOf(const std::string& fileName) {
    return HISTORY_TITLE + ": " + fileName;
}

// The status bar's two texts and the value box's message with no board.
inline const std::string FOUND = "Olimexino-Board gefunden !";
inline const std::string NOT_FOUND = "Olimexino-Board nicht gefunden !";
// What the status bar adds while an alarm holds, after two blanks, an en
// dash and two blanks.
inline const std::string ALARM_HIGH =
    "  \xE2\x80\x93  Alarm: Grenzwert \xC3\xBC"
    "berschritten";
inline const std::string ALARM_LOW = "  \xE2\x80\x93  Alarm: Grenzwert unterschritten";
inline const std::string ALARM_FAULT = "  \xE2\x80\x93  Alarm: Messung gest\xC3\xB6rt";
inline const std::string NOT_FOUND_MESSAGE = "          Olimexino-Board\n           nicht gefunden!";

// The chart field in client-area pixels, edges inclusive: columns 20..263,
// rows 80..219. The column right of it holds the sweep line at a wrap.
constexpr int CHART_LEFT = 20;
constexpr int CHART_TOP = 80;
constexpr int CHART_RIGHT = 263;
constexpr int CHART_BOTTOM = 219;
constexpr int CHART_WIDTH = CHART_RIGHT - CHART_LEFT + 1;   // 244
constexpr int CHART_HEIGHT = CHART_BOTTOM - CHART_TOP + 1;  // 140
