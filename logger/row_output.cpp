#include "row_output.h"

#include "console.h"
#include "dated_file_name.h"
#include "recording_row.h"

namespace {

const std::string STANDARD_OUTPUT = "standard output";

}  // namespace

std::string RowOutput::openStandardOutput() {
    toFile_ = false;
    target_ = STANDARD_OUTPUT;
    return writeStandardOutput(std::string(RECORDING_HEADER) + RECORDING_LINE_END);
}

std::string RowOutput::openFile(const std::string& pattern, std::chrono::system_clock::time_point now) {
    toFile_ = true;
    pattern_ = pattern;
    target_ = pattern;
    const std::string fieldError = dateFieldError(pattern);
    if (!fieldError.empty()) return fieldError;
    return openNamed(datedFileName(pattern, localCalendarTime(now)));
}

std::string RowOutput::openNamed(const std::string& name) {
    target_ = name;
    return file_.open(name, RecordingFile::Mode::append);
}

std::string RowOutput::write(const Reading& reading) {
    const std::string row = recordingRow(reading);
    if (!toFile_) return writeStandardOutput(row);
    if (hasDateFields(pattern_)) {
        const std::string name = datedFileName(pattern_, localCalendarTime(reading.time));
        if (name != file_.path() || !file_.isOpen()) {
            file_.close();
            const std::string failure = openNamed(name);
            if (!failure.empty()) return failure;
        }
    }
    return file_.append(row);
}

std::string RowOutput::reopen() {
    if (!toFile_) return {};
    const std::string name = file_.path();
    file_.close();
    return openNamed(name);
}

void RowOutput::close() {
    file_.close();
}
