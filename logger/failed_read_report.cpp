/*
 * Thins out reports of failed reads by holding a run open from its first failure to the next good
 * read; later failures are counted until a summary restarts both count and span.
 */
#include "failed_read_report.h"

#include "board_link.h"

void FailedReadReport::failed(int status, Clock::time_point now) {
    lastStatus_ = status;
    if (!inRun_) {
        inRun_ = true;
        since_ = now;
        reportFailedRead(out_, status);
        return;
    }
    ++untold_;
    if (now - since_ >= SUMMARY_PERIOD) summarise(now);
}

void FailedReadReport::succeeded(Clock::time_point now) {
    if (!inRun_) return;
    // A single failure needs no summary, as it was reported at once.
    if (untold_ > 0) summarise(now);
    inRun_ = false;
}

void FailedReadReport::summarise(Clock::time_point now) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - since_).count();
    std::fprintf(out_, "pegelblick: %lld %s failed in the last %lld s, last status %d\n", untold_,
                 untold_ == 1 ? "read" : "reads", seconds, lastStatus_);
    std::fflush(out_);
    untold_ = 0;
    since_ = now;
}
