// Where the logger's rows go: standard output, or a recording file whose
// name may hold date fields, one file per local day then.
//
// A recording never ends on its own once sampling runs: a row that cannot be
// written (a full disk, a removed medium, a folder that cannot be made)
// waits in memory with those after it, and writing is tried again about once
// a second; the rows then go into their files in order. Standard error hears
// one line when writing fails, one when it works again, and what had to be
// dropped when more rows waited than memory keeps. Everything here runs on
// the sampling loop's thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "file_closer.h"
#include "quantity.h"
#include "reading.h"
#include "recording_file.h"
#include "waiting_rows.h"

class RowOutput {
public:
    using Clock = std::chrono::steady_clock;
    // What became of a row.
    enum class Outcome {
        written,
        waiting,               // kept in memory until its file can be written
        readerGone,            // standard output's reader closed its end (`| head`)
        standardOutputFailed,  // standard output failed otherwise; failure() says why
    };

    // With a quantity every row carries its value as a fifth column, and a
    // file continued must be a recording of the same quantity.
    explicit RowOutput(std::optional<Quantity> quantity = std::nullopt, size_t waitingCapacity = WAITING_ROWS_DEFAULT);
    // Writes what it can of the rows that wait (see finish()).
    ~RowOutput();
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // Rows to standard output, the header first.
    Outcome openStandardOutput();

    // Rows into the file `pattern` names for the date of `now`: an earlier
    // recording with the same header is continued, any other file refused
    // and left as it was.
    // Folders that come from date fields are made. Empty on success, else
    // the reason (target() names the file): nothing is sampled then. A file
    // that only lacks room for its header is reported as a failed write and
    // counts as open: the rows wait for it.
    std::string openFile(const std::string& pattern, std::chrono::system_clock::time_point now);

    // Writes the reading's row, into the file of the reading's date (the
    // first reading of a new date opens that file, with its own header), or
    // keeps it waiting behind rows that could not be written yet.
    Outcome write(const Reading& reading, Clock::time_point now);

    // Goes on in a new file of the same name if the file was moved away or
    // replaced (a rotation); the old one is closed off the sampling loop.
    void reopen(Clock::time_point now);

    // The end: one more try for the rows that wait, then the file is closed
    // and what could not be written is counted in one line.
    void finish();

    size_t rowsWaiting() const { return waiting_.size(); }
    // What a failure names: the file, or standard output.
    const std::string& target() const { return target_; }
    // Why standard output failed.
    const std::string& failure() const { return failure_; }

private:
    std::string nameFor(const Reading& reading) const;
    // Opens `name`, making the date's folders first.
    std::string openNamed(const std::string& name);
    // Writes one row into its file, switching files at a new date.
    std::string writeRow(const Reading& reading);
    // Writes the waiting rows in order; true once none waits.
    bool writeWaiting();
    Outcome toStandardOutput(const std::string& text);
    // Reports the failure once; from now on the rows wait, and the next try comes in a second.
    void beginWaiting(const std::string& failure, Clock::time_point now);

    std::optional<Quantity> quantity_;
    std::string header_;  // the first line, without its line end
    bool toFile_ = false;
    std::string pattern_;
    std::string target_;
    std::string failure_;
    RecordingFile file_;
    FileCloser closer_;
    WaitingRows waiting_;
    Clock::time_point nextTry_{};
    size_t droppedInOutage_ = 0;
    // A failure was reported: rows wait, oldest first, until writing works again.
    bool failing_ = false;
};
