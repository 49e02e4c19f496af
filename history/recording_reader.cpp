#include "recording_reader.h"

#include <date/date.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "file_access.h"
#include "recorded_quantity.h"
#include "recording_row.h"
#include "value_text.h"

namespace {

// A block this size takes a few milliseconds to parse: progress and cancel
// are looked at once per block.
constexpr size_t BLOCK_BYTES = 64 * 1024;
// Longer than any line the writers make (a header with a quantity's longest
// name and unit, a row with a quantity's largest value), with room to spare;
// a longer line is skipped without being held in memory.
constexpr size_t LONGEST_ROW = 1024;

// The field [at, at + length) of `text` as a number of digits only.
bool digits(std::string_view text, size_t at, size_t length, unsigned& value) {
    const char* first = text.data() + at;
    const char* last = first + length;
    for (const char* c = first; c != last; ++c)
        if (*c < '0' || *c > '9') return false;
    return std::from_chars(first, last, value).ptr == last;
}

// "2026-12-16T09:30:01.123+01:00" as milliseconds since the epoch.
bool parseTime(std::string_view text, std::chrono::system_clock::time_point& time) {
    constexpr std::string_view layout = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (text.size() != layout.size()) return false;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == 'd' || layout[i] == '+') continue;
        if (text[i] != layout[i]) return false;
    }
    unsigned year, month, day, hour, minute, second, millis, offsetHours, offsetMinutes;
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second) ||
        !digits(text, 20, 3, millis) || !digits(text, 24, 2, offsetHours) || !digits(text, 27, 2, offsetMinutes))
        return false;
    const char sign = text[23];
    if ((sign != '+' && sign != '-') || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 ||
        offsetMinutes > 59)
        return false;
    const date::year_month_day calendarDay{date::year{static_cast<int>(year)}, date::month{month}, date::day{day}};
    if (!calendarDay.ok()) return false;
    using namespace std::chrono;
    const minutes offset = hours(offsetHours) + minutes(offsetMinutes);
    const auto local =
        date::sys_days{calendarDay} + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
    const milliseconds sinceEpoch = (sign == '+' ? local - offset : local + offset).time_since_epoch();
    // The system clock counts finely enough to reach only a few centuries either side of 1970.
    constexpr auto earliest = duration_cast<milliseconds>(system_clock::duration::min()) + milliseconds(1);
    constexpr auto latest = duration_cast<milliseconds>(system_clock::duration::max()) - milliseconds(1);
    if (sinceEpoch < earliest || sinceEpoch > latest) return false;
    time = system_clock::time_point(duration_cast<system_clock::duration>(sinceEpoch));
    return true;
}

bool parseRaw(std::string_view text, int& raw) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    if (!digits(text, 0, text.size(), value) || value > 65535) return false;
    raw = static_cast<int>(value);
    return true;
}

// The volts column must be the raw value's, as the writer formats it.
bool voltsMatch(std::string_view text, int raw) {
    double volts = 0;
    const char* last = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), last, volts).ptr != last) return false;
    return std::fabs(volts - voltsFromRaw(raw)) < 0.0006;
}

// A quantity's value as the writers format it: a finite number with a decimal point.
bool isQuantityValue(std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    return !text.empty() && std::from_chars(text.data(), last, value).ptr == last && std::isfinite(value);
}

bool parseState(std::string_view text, ReadingState& state) {
    for (ReadingState known : {ReadingState::ok, ReadingState::readError, ReadingState::noBoard}) {
        if (text != stateName(known)) continue;
        state = known;
        return true;
    }
    return false;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

RecordingReadResult notARecordingResult() {
    RecordingReadResult result;
    result.status = RecordingReadResult::Status::notARecording;
    result.reason = notARecordingReason();
    return result;
}

RecordingReadResult unreadableResult(int error) {
    RecordingReadResult result;
    result.status = RecordingReadResult::Status::unreadable;
    result.reason = std::strerror(error);
    return result;
}

}  // namespace

RecordingReadResult checkRecordingHeader(const std::string& path) {
    RecordingReadResult result;
    const std::unique_ptr<std::FILE, FileCloser> file(openForReading(path));
    if (!file) return unreadableResult(errno);
    // The header and its line end; anything longer is not a header.
    char start[LONGEST_ROW];
    const size_t got = std::fread(start, 1, sizeof start, file.get());
    if (got == 0 && std::ferror(file.get())) {
        return unreadableResult(errno != 0 ? errno : EIO);
    }
    std::string_view line(start, got);
    const size_t end = line.find('\n');
    if (end == std::string_view::npos && got == sizeof start) return notARecordingResult();
    if (!isRecordingHeader(line.substr(0, end), &result.quantityColumn)) return notARecordingResult();
    return result;
}

bool parseRecordingRow(std::string_view row, Reading& reading, bool withQuantity, std::string_view* value) {
    const size_t expected = withQuantity ? 5 : 4;
    std::string_view fields[5];
    size_t count = 0, start = 0;
    for (size_t i = 0; i <= row.size(); ++i) {
        if (i < row.size() && row[i] != ',') continue;
        if (count == expected) return false;
        fields[count++] = row.substr(start, i - start);
        start = i + 1;
    }
    if (count != expected) return false;
    if (!parseTime(fields[0], reading.time) || !parseState(fields[3], reading.state)) return false;
    if (reading.state != ReadingState::ok) {
        reading.raw = 0;
        return fields[1].empty() && fields[2].empty() && fields[4].empty();
    }
    if (withQuantity && !isQuantityValue(fields[4])) return false;
    if (value) *value = fields[4];
    return parseRaw(fields[1], reading.raw) && voltsMatch(fields[2], reading.raw);
}

namespace {

RecordingReadResult readRows(const std::string& path, HistoryStore& store, const std::function<void(double)>& progress,
                             const std::atomic<bool>* cancel, std::optional<RecordedQuantity>& recorded) {
    RecordingReadResult result;
    const std::unique_ptr<std::FILE, FileCloser> file(openForReading(path));
    if (!file) return unreadableResult(errno);
    long long total = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) total = std::ftell(file.get());
    std::rewind(file.get());

    std::vector<char> buffer(BLOCK_BYTES);
    std::string carry;      // a line that runs on into the next block
    bool overlong = false;  // the line read now is too long for a row and is being skipped
    bool headerSeen = false;
    long long done = 0;
    // False when the header is wrong.
    auto takeLine = [&](std::string_view line) {
        if (!headerSeen) {
            headerSeen = true;
            // As long as checkRecordingHeader reads, its line end included.
            if (line.size() >= LONGEST_ROW || !isRecordingHeader(line, &result.quantityColumn)) return false;
            if (result.quantityColumn) recorded.emplace(*result.quantityColumn);
            return true;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Reading reading;
        std::string_view value;
        if (parseRecordingRow(line, reading, recorded.has_value(), &value) && store.append(reading)) {
            ++result.rows;
            if (recorded && reading.state == ReadingState::ok) recorded->add(reading.raw, value);
        } else {
            ++result.skipped;
        }
        return true;
    };
    auto notARecording = [&] {
        result = notARecordingResult();
        return result;
    };
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.status = RecordingReadResult::Status::cancelled;
            return result;
        }
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0) {
            if (std::ferror(file.get())) {
                result.status = RecordingReadResult::Status::unreadable;
                result.reason = std::strerror(errno != 0 ? errno : EIO);
                return result;
            }
            break;
        }
        done += static_cast<long long>(got);
        const std::string_view block(buffer.data(), got);
        size_t start = 0;
        for (size_t end; (end = block.find('\n', start)) != std::string_view::npos; start = end + 1) {
            bool fine;
            if (overlong) {
                overlong = false;
                ++result.skipped;
                continue;
            }
            if (!carry.empty()) {
                carry.append(block.substr(start, end - start));
                fine = takeLine(carry);
                carry.clear();
            } else {
                fine = takeLine(block.substr(start, end - start));
            }
            if (!fine) return notARecording();
        }
        if (!overlong) carry.append(block.substr(start));
        if (carry.size() > LONGEST_ROW) {
            // A file whose first line runs on this long has no header.
            if (!headerSeen) return notARecording();
            carry.clear();
            overlong = true;
        }
        if (progress && total > 0) progress(static_cast<double>(done) / static_cast<double>(total));
    }
    // The last line without a line end: a row cut short, or complete but for the line end.
    if (overlong) ++result.skipped;
    if (!carry.empty() && !takeLine(carry)) return notARecording();
    if (!headerSeen) return notARecording();
    if (progress) progress(1.0);
    return result;
}

}  // namespace

RecordingReadResult readRecording(const std::string& path, HistoryStore& store,
                                  const std::function<void(double)>& progress, const std::atomic<bool>* cancel) {
    std::optional<RecordedQuantity> recorded;
    RecordingReadResult result = readRows(path, store, progress, cancel, recorded);
    // What the rows told of the quantity, however the reading ended.
    if (recorded && result.status != RecordingReadResult::Status::notARecording) {
        result.quantity = recorded->quantity();
        result.disagreeing = recorded->disagreeing();
    }
    return result;
}
