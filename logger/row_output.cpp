/*
 * Sends each reading's row to standard output or into the file its date names. For files there are
 * two modes, told apart by failing_: rows go straight out through writeRow, or they join waiting_
 * and writeWaiting tries them again in order. beginWaiting enters the second mode, and
 * writeWaiting leaves it once the queue is empty. openStandardOutput or openFile has to come
 * before the first write, since it sets toFile_ and, for files, the pattern that names are made
 * from.
 */
#include "row_output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "console.h"
#include "dated_file_name.h"
#include "recording_row.h"

namespace {

const std::string STANDARD_OUTPUT = "standard output";
constexpr auto RETRY_PERIOD = std::chrono::seconds(1);

std::string rows(size_t count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

RowOutput::RowOutput(std::optional<Quantity> quantity, size_t waitingCapacity)
    : quantity_(std::move(quantity)), header_(recordingHeader(quantity_)), waiting_(waitingCapacity) {}

RowOutput::~RowOutput() {
    finish();
}

RowOutput::Outcome RowOutput::toStandardOutput(const std::string& text) {
    const int error = writeStandardOutput(text);
    if (error == 0) return Outcome::written;
    // Kept apart from other errors, and without setting failure_, because a reader that closed its
    // end is no fault to explain.
    if (error == EPIPE) return Outcome::readerGone;
    failure_ = std::strerror(error);
    return Outcome::standardOutputFailed;
}

RowOutput::Outcome RowOutput::openStandardOutput() {
    toFile_ = false;
    target_ = STANDARD_OUTPUT;
    return toStandardOutput(header_ + RECORDING_LINE_END);
}

std::string RowOutput::openFile(const std::string& pattern, std::chrono::system_clock::time_point now) {
    toFile_ = true;
    pattern_ = pattern;
    target_ = pattern;
    const std::string fieldError = dateFieldError(pattern);
    if (!fieldError.empty()) return fieldError;
    // Carries nothing but the time, which is all nameFor needs to fill in the date fields.
    Reading first;
    first.time = now;
    const std::string failure = openNamed(nameFor(first));
    // A file that is ours but has no room for its header yet (a full disk
    // at boot) is outlasted as any later failure is.
    if (failure.empty() || !file_.writeFailed()) return failure;
    beginWaiting(failure, std::chrono::steady_clock::now());
    return {};
}

void RowOutput::beginWaiting(const std::string& failure, Clock::time_point now) {
    reportRecordingFailure(target_, failure + "; the rows wait in memory, and writing is tried again every second");
    failing_ = true;
    nextTry_ = now + RETRY_PERIOD;
}

std::string RowOutput::nameFor(const Reading& reading) const {
    return hasDateFields(pattern_) ? datedFileName(pattern_, localCalendarTime(reading.time)) : pattern_;
}

std::string RowOutput::openNamed(const std::string& name) {
    // Set before anything can fail, so a report names the file that was wanted, not the previous
    // one.
    target_ = name;
    for (const std::string& folder : dateFolders(pattern_, name)) {
        const std::string failure = makeFolder(folder);
        if (!failure.empty()) return failure;
    }
    return file_.open(name, header_);
}

std::string RowOutput::writeRow(const Reading& reading) {
    const std::string name = nameFor(reading);
    // The name changes with the date. The second test covers a file of the right name that is not
    // open, as after a failed try.
    if (name != file_.path() || !file_.isOpen()) {
        closer_.hand(std::move(file_));
        const std::string failure = openNamed(name);
        if (!failure.empty()) return failure;
    }
    return file_.append(recordingRow(reading, quantity_));
}

RowOutput::Outcome RowOutput::write(const Reading& reading, Clock::time_point now) {
    if (!toFile_) return toStandardOutput(recordingRow(reading, quantity_));
    // While failing, a new row is not written directly, as it would overtake older ones that wait.
    // A row that fails here falls through to the queue itself, so it is not lost.
    if (!failing_) {
        const std::string failure = writeRow(reading);
        if (failure.empty()) return Outcome::written;
        beginWaiting(failure, now);
    }
    if (waiting_.add(reading))
        reportRecordingFailure(
            target_, rows(waiting_.capacity()) + " wait, as many as memory keeps: from now on the oldest are dropped");
    if (now < nextTry_) return Outcome::waiting;
    // Moved on before the try, so a failed one is also followed by a pause: after a failure at
    // 10.0 s, a row at 10.5 s just waits and one at 11.0 s starts a try, with the next at 12.0 s
    // or later.
    nextTry_ = now + RETRY_PERIOD;
    return writeWaiting() ? Outcome::written : Outcome::waiting;
}

bool RowOutput::writeWaiting() {
    size_t written = 0;
    while (!waiting_.empty()) {
        // Stops at the first failure and removes a row after it was written, so the rest keep
        // their order for the next try.
        if (!writeRow(waiting_.oldest()).empty()) break;
        waiting_.removeOldest();
        ++written;
    }
    // Added up over the tries of one outage and reset when writing works again.
    droppedInOutage_ += waiting_.takeDropped();
    if (!waiting_.empty()) return false;
    std::string line = "writing again; " + rows(written) + " that waited " + (written == 1 ? "is" : "are") + " written";
    if (droppedInOutage_ > 0) line += ", " + rows(droppedInOutage_) + " before them dropped for lack of memory";
    reportRecordingFailure(target_, line);
    droppedInOutage_ = 0;
    failing_ = false;
    return true;
}

void RowOutput::reopen(Clock::time_point now) {
    if (!toFile_) return;
    if (failing_) {
        nextTry_ = now;  // a rotation may well have made room: try at once
        return;
    }
    if (file_.stillAtItsPath()) return;
    // Copied first, since the move on the next line gives the file object away.
    const std::string name = file_.path();
    closer_.hand(std::move(file_));
    const std::string failure = openNamed(name);
    // The rows of the next ticks wait until the file can be opened.
    if (!failure.empty()) beginWaiting(failure, now);
}

void RowOutput::finish() {
    if (!toFile_) return;
    // Tries at once, whatever nextTry_ says, as there is no later tick to wait for.
    if (!waiting_.empty() && !writeWaiting()) {
        std::string line = rows(waiting_.size()) + " could not be written";
        const size_t dropped = droppedInOutage_ + waiting_.takeDropped();
        if (dropped > 0) line += ", and " + rows(dropped) + " before them were dropped for lack of memory";
        reportRecordingFailure(target_, line);
        // With the count reset and the queue emptied, the destructor's own finish() does not
        // report the same rows twice.
        droppedInOutage_ = 0;
        while (!waiting_.empty()) waiting_.removeOldest();
    }
    file_.close();
}
