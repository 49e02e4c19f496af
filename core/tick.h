// One tick of the sampling cycle, free of any toolkit: the window's timer and
// the console logger both call it and hand the reading to their consumers.
#pragma once

#include <cstdio>

#include "reading.h"

// Ticks come this often. After a good read the board must be left alone for
// PAUSE_AFTER_READ_MS (board_link.h), which this period covers: the next
// tick then comes one whole period after the read.
constexpr int SAMPLING_PERIOD_MS = 100;

// The board lookup every tick makes, sampling or not: the lookup's handle,
// null included, goes into deviceHandle. Whether the board is there.
bool lookForBoard();

// One tick while sampling: looks for the board and reads it when it is
// there. A failed read writes its two report lines to `failureReport`
// (null: none; tbStatus holds the status to report).
Reading sampleTick(std::FILE* failureReport);
