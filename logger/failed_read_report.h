// The logger's report of failed reads. A board that keeps failing would give
// two lines ten times a second, millions a day in the journal: the first
// failed read of a run gives its two lines, as the window does on every one,
// then at most one summary line a minute while reads keep failing, and one
// for the rest when a good read ends the run.
#pragma once

#include <chrono>
#include <cstdio>

class FailedReadReport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds SUMMARY_PERIOD{60};

    explicit FailedReadReport(std::FILE* out) : out_(out) {}

    // A read failed with the request's status.
    void failed(int status, Clock::time_point now);
    // A read succeeded: the run of failures, if any, is over.
    void succeeded(Clock::time_point now);

private:
    void summarise(Clock::time_point now);

    std::FILE* out_;
    bool inRun_ = false;
    Clock::time_point since_{};  // the start of the summary's span
    long long untold_ = 0;       // failures since then not yet reported
    int lastStatus_ = 0;
};
