// The file a recording goes into. Every row reaches the operating system in
// one write as soon as it is made, so that a program killed at any moment
// leaves complete lines only; a row that cannot be written whole is cut off
// again and ends the recording.
#pragma once

#include <string>

// One line on standard error naming the file and what went wrong with it.
void reportRecordingFailure(const std::string& path, const std::string& reason);

class RecordingFile {
public:
    enum class Mode {
        append,  // keep what an earlier recording wrote; refuse any other file
        anew,    // start the file afresh (the user agreed to overwrite it)
    };

    RecordingFile() = default;
    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&& other) noexcept;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;
    // Flushes to disk and closes.
    ~RecordingFile();

    // Opens `path` (UTF-8) and writes the header into a new or empty file.
    // On failure nothing of the file is changed and the reason is returned;
    // an empty result means success.
    std::string open(const std::string& path, Mode mode);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Appends one whole line. On failure the file is cut back to where the
    // line began and closed, and the reason is returned; empty on success.
    std::string append(const std::string& line);

    // Flushes what was written to the disk and closes the file.
    void close();

private:
    int fd_ = -1;
    long long size_ = 0;  // the file's length after the last complete line
    std::string path_;
};
