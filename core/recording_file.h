// The file a recording goes into. Every row reaches the operating system in
// one write as soon as it is made, so that a program killed at any moment
// leaves complete lines only; a row that cannot be written whole is cut off
// again and ends the recording. Nothing a file held before is ever replaced:
// a recording of this program is continued, any other file is refused.
#pragma once

#include <functional>
#include <string>

// One line on standard error naming the file and what went wrong with it.
void reportRecordingFailure(const std::string& path, const std::string& reason);

// Makes the folder `path` (UTF-8) with the permissions the process's umask
// leaves. Empty once the folder is there, made now or before; else the reason.
std::string makeFolder(const std::string& path);

// Lets a write beyond the process's file size limit fail with EFBIG, which a
// recording reports and survives, instead of ending the program by the
// signal whose default action is to do so (SIGXFSZ). Called once at start.
void letWritesBeyondTheSizeLimitFail();

class RecordingFile {
public:
    RecordingFile() = default;
    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&& other) noexcept;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;
    // Flushes to disk and closes.
    ~RecordingFile();

    // Opens `path` (UTF-8) for appending and holds it locked against other
    // recordings until it is closed: a lock on Linux, a share mode that
    // denies writing on Windows. A new or empty file gets `header` (the
    // first line, recordingHeader(), without its line end); an earlier
    // recording whose last line was cut short (a power cut, a writer that
    // crashed) loses that incomplete line first, which is said on standard
    // error. A recording that begins with another header (another quantity,
    // or one with and one without), any other file, one that another
    // recording holds, or one that is no plain file, is refused and stays as
    // it was. Returns the reason for a refusal; empty on success.
    //
    // `continueEarlier`, if given, is asked before an earlier recording is
    // continued (a file that begins with `header`); if it says no, the file is
    // left as it was and closed, and the result is empty.
    std::string open(const std::string& path, const std::string& header,
                     const std::function<bool()>& continueEarlier = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    // Whether the last failure was a write (a full disk), not a refusal:
    // the file would take the recording once there is room.
    bool writeFailed() const { return writeFailed_; }
    // Whether the open file is still the one its path names (not moved away or replaced).
    bool stillAtItsPath() const;
    const std::string& path() const { return path_; }

    // Appends one whole line. On failure the file is cut back to where the
    // line began and closed, and the reason is returned; empty on success.
    // A file found shorter than the lines written into it (truncated by
    // another program) is said on standard error; an empty one gets the
    // header again before the line.
    std::string append(const std::string& line);

    // Flushes what was written to the disk, releases the lock and closes the file.
    void close();

private:
    int fd_ = -1;
    bool writeFailed_ = false;
    long long size_ = 0;  // the file's length after the last complete line
    std::string path_;
    std::string header_;  // the first line, with its line end
};
