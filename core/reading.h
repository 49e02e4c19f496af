// One reading: what a sampling tick got from the board, and when. The tick
// makes it once; in the window the value box, the chart, the recording, the
// history and the publisher each take it from there, in the logger the rows'
// output, the metrics and the publisher.
#pragma once

#include <chrono>

enum class ReadingState {
    ok,         // a reading: raw value and volts
    readError,  // the board was there but the read request failed
    noBoard,    // the board was not found on that tick
};

struct Reading {
    // When the tick read the board, or found none.
    std::chrono::system_clock::time_point time;
    ReadingState state = ReadingState::noBoard;
    // The composed value the board gave; 0 unless the state is ok (what the
    // window shows after a failed read).
    int raw = 0;
};
