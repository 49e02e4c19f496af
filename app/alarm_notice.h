// What the window tells the user of an alarm, in German as the rest of the
// window: the desktop notification's summary and body at each change, and
// what the status bar adds while an alarm holds. Texts in UTF-8.
#pragma once

#include <string>

#include "alarm.h"
#include "alarm_text.h"

// "Grenzwert überschritten" (high), "Grenzwert unterschritten" (low),
// "Messung gestört" (fault), "Wieder im Bereich" (back to normal).
const char* alarmSummary(AlarmState state);

// "42.70 cm über 40.00 cm", "1.20 cm unter 5.00 cm", "seit 10 s kein
// Messwert", "nach 3 min 12 s, Höchstwert 44.10 cm", "nach 3 min 12 s,
// Tiefstwert 1.20 cm", after a fault "nach 12 s wieder gemessen: 42.70 cm".
std::string alarmNoticeBody(const AlarmEvent& event, const AlarmUnit& unit);

// What follows the status bar's text while an alarm holds ("  –  Alarm:
// Grenzwert überschritten"); nothing while none does.
std::string alarmStatusSuffix(AlarmState state);
