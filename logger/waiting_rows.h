// The readings whose rows could not be written yet, oldest first, bounded:
// when the bound is reached the oldest go, and how many went is counted so
// that it can be reported. A reading is kept rather than its row text, a
// sixth of the memory; its row is the same whenever it is made.
#pragma once

#include <cstddef>
#include <deque>

#include "reading.h"

// A day of ticks, about 14 MB: a disk that fills up on a Friday evening
// loses nothing until Saturday evening.
constexpr size_t WAITING_ROWS_DEFAULT = 24 * 3600 * 1000 / 100;

class WaitingRows {
public:
    explicit WaitingRows(size_t capacity = WAITING_ROWS_DEFAULT) : capacity_(capacity > 0 ? capacity : 1) {}

    // Keeps the reading; the oldest goes when the bound is reached. True if
    // one went, the first time since the last takeDropped.
    bool add(const Reading& reading);

    bool empty() const { return readings_.empty(); }
    size_t size() const { return readings_.size(); }
    size_t capacity() const { return capacity_; }
    const Reading& oldest() const { return readings_.front(); }
    void removeOldest() { readings_.pop_front(); }

    // How many went for lack of room since the last call; counts from 0 again.
    size_t takeDropped();

private:
    size_t capacity_;
    std::deque<Reading> readings_;
    size_t dropped_ = 0;
};
