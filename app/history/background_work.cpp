/*
 * Runs a job on its own thread, which reports to its owner through atomics.
 */
#include "background_work.h"

BackgroundWork::BackgroundWork(Job job) {
    m_thread = std::thread([this, job = std::move(job)] {
        job([this](double done) { m_progress.store(done, std::memory_order_relaxed); }, m_cancel);
        // Release pairs with the acquire in finished(), publishing the job's earlier writes.
        m_finished.store(true, std::memory_order_release);
    });
}

BackgroundWork::~BackgroundWork() {
    cancel();
    m_thread.join();
}
