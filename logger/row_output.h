// Where the logger's rows go: standard output, or a recording file whose
// name may hold date fields, one file per local day then.
#pragma once

#include <chrono>
#include <string>

#include "reading.h"
#include "recording_file.h"

class RowOutput {
public:
    // Rows to standard output, the header first.
    std::string openStandardOutput();

    // Rows into the file `pattern` names for the date of `now`: an earlier
    // recording is continued, any other file refused and left as it was.
    // Empty on success, else the reason (target() names the file).
    std::string openFile(const std::string& pattern, std::chrono::system_clock::time_point now);

    // Writes the reading's row, into the file of the reading's date: the
    // first reading of a new date opens that file, with its own header.
    // On failure the rows before stay complete and the reason is returned.
    std::string write(const Reading& reading);

    // Closes the file and opens the same name again: after it was moved
    // away, a new file with its header. Nothing to do on standard output.
    std::string reopen();

    // Flushes the file to disk and closes it.
    void close();

    // What a failure names: the file, or standard output.
    const std::string& target() const { return target_; }

private:
    std::string openNamed(const std::string& name);

    bool toFile_ = false;
    std::string pattern_;
    std::string target_;
    RecordingFile file_;
};
