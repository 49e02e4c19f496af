/*
 * Passes files through a queue to one thread, with mutex_ guarding the queue, the end flag and the
 * thread's start.
 */
#include "file_closer.h"

#include <utility>

FileCloser::~FileCloser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    handed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FileCloser::hand(RecordingFile file) {
    if (!file.isOpen()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.push_back(std::move(file));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    handed_.notify_one();
}

// Closer thread.
void FileCloser::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        handed_.wait(lock, [this] { return ending_ || !files_.empty(); });
        // Tests the queue rather than ending_, so files still waiting at the end are closed first.
        if (files_.empty()) return;
        RecordingFile file = std::move(files_.front());
        files_.pop_front();
        // Lets hand() add files during a slow close.
        lock.unlock();
        file.close();
        lock.lock();
    }
}
