// Closes recording files on a thread of its own: flushing a file to the disk
// can take a second on a busy or slow medium, and the sampling loop must not
// stand still for it when it moves on to a new day's file or reopens one.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "recording_file.h"

class FileCloser {
public:
    FileCloser() = default;
    // Closes what it was handed before it returns: every file is on the disk then.
    ~FileCloser();
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    // Takes the file over and returns at once (sampling loop). Its lock is
    // held until it is closed; the caller opens a file of another name, or
    // the same name after the file was moved away.
    void hand(RecordingFile file);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<RecordingFile> files_;
    bool ending_ = false;
    std::thread thread_;  // started with the first file
};
