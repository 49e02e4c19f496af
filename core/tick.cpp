/*
 * Makes one reading per call: the board is looked up afresh, and only if it is found is it read
 * and the outcome turned into a state.
 */
#include "tick.h"

#include "board_link.h"

static_assert(SAMPLING_PERIOD_MS >= PAUSE_AFTER_READ_MS, "a period shorter than the board's pause");

bool lookForBoard() {
    deviceHandle = connectBoard();
    return deviceHandle != nullptr;
}

Reading sampleTick(std::FILE* failureReport) {
    Reading reading;
    if (!lookForBoard()) {
        reading.time = std::chrono::system_clock::now();
        return reading;
    }
    const int raw = readBoardValue(failureReport);
    // Taken once the read has returned, failed or not.
    reading.time = std::chrono::system_clock::now();
    reading.state = lastReadGood() ? ReadingState::ok : ReadingState::readError;
    reading.raw = raw;
    return reading;
}
