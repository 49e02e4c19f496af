// Work that takes seconds (reading a recording, writing a workbook) runs on
// a thread of its own, so that the window goes on answering: the window
// asks for its progress now and then and may stop it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class BackgroundWork {
public:
    // `job` reports the fraction done to `progress` and stops soon after
    // `cancel` becomes true.
    using Job = std::function<void(const std::function<void(double)>& progress, const std::atomic<bool>& cancel)>;

    explicit BackgroundWork(Job job);
    // Asks the job to stop and waits for it: jobs stop within milliseconds.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // The fraction done, or below 0 while the job cannot tell one.
    double progress() const { return m_progress.load(std::memory_order_relaxed); }
    // Once true, everything the job wrote is visible to the caller.
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Asks the job to stop; whether it did, only its result tells.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<double> m_progress{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
