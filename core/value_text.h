// Texts of the value box and the status bar, and the formatting of a level.
// Numbers always use a decimal point, whatever the user's locale.
#pragma once

#include <string>

constexpr const char* STATUS_BOARD_FOUND = "Olimexino-Board gefunden !";
constexpr const char* STATUS_BOARD_NOT_FOUND = "Olimexino-Board nicht gefunden !";
constexpr const char* VALUE_BOARD_NOT_FOUND = "          Olimexino-Board\n           nicht gefunden!";

constexpr int MESSAGE_POINT_SIZE = 12;
constexpr int VALUE_POINT_SIZE = 25;

constexpr float ADC_FULL_SCALE = 1023.0f;
constexpr float VOLTS_FULL_SCALE = 3.6f;

// A raw converter value scaled to 0..1 (not clamped), in single precision.
float levelOfRaw(int raw);

// The volts of a raw value, or of a mean of raw values, in double precision at
// a full scale of exactly 3.6 V. The one conversion every part of the program
// computes with; the texts of a level below give the same three decimals for
// every raw value a 10-bit converter gives.
double voltsFromRaw(double raw);

// "1.802": a number with this many decimals after a point, never a comma.
std::string fixedText(double value, int decimals);

// "1.802": the voltage of a level with three decimals.
std::string voltsNumber(float level);

// "      1.802V": six blanks, the voltage with three decimals, V.
std::string voltText(float level);

// "        512": eight blanks, the raw value rounded to a whole number.
std::string rawText(float level);
