/*
 * Makes room before each add, so the queue never outgrows its capacity, and counts the dropped
 * readings until takeDropped resets the count.
 */
#include "waiting_rows.h"

bool WaitingRows::add(const Reading& reading) {
    bool firstDrop = false;
    if (readings_.size() >= capacity_) {
        readings_.pop_front();
        firstDrop = dropped_++ == 0;
    }
    readings_.push_back(reading);
    return firstDrop;
}

size_t WaitingRows::takeDropped() {
    const size_t dropped = dropped_;
    dropped_ = 0;
    return dropped;
}
