#include "xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "file_access.h"
#include "recording_row.h"
#include "value_text.h"
#include "workbook_check.h"

namespace {

// Rows between two looks at progress and cancel: a few milliseconds' work.
constexpr std::size_t PROGRESS_ROWS = 2048;

// The workbook speaks German, as the window does; the recording's CSV keeps
// its own English column names and states.
const char* const HEADER[] = {"Zeit",        "Rohwert",        "Spannung [V]",     "Zustand",
                              "Rohwert min", "Rohwert max",    "Spannung min [V]", "Spannung max [V]",
                              "Messwerte",   "Fehlende Takte", "Dauer [s]",        "UTC-Versatz"};
// The local times' offset from UTC, "+01:00": an hour that the change from
// summer time repeats is told apart by it.
constexpr lxw_col_t OFFSET_COLUMN = 11;
constexpr lxw_col_t COLUMNS = sizeof HEADER / sizeof HEADER[0];

const char* stateWord(ReadingState state) {
    switch (state) {
        case ReadingState::ok:
            return "ok";
        case ReadingState::readError:
            return "Lesefehler";
        case ReadingState::noBoard:
            break;
    }
    return "kein Board";
}

// How long an older second or minute really covers: its ticks, taken or
// missing, at most its whole length. One at the edge of the kept data, or
// where sampling began or ended, is shorter.
double coveredSeconds(const HistoryPoint& point, std::int64_t periodMs) {
    const double ticks = static_cast<double>(point.readings + point.missing) * static_cast<double>(periodMs);
    return std::min(ticks, static_cast<double>(point.span.count())) / 1000.0;
}

// "Mittel aus 1 s", "Mittel aus 1 min"; a partial one "Mittel aus 0.4 s", "Mittel aus 59 s".
std::string summaryWord(const HistoryPoint& point, std::int64_t periodMs) {
    const double seconds = coveredSeconds(point, periodMs);
    if (seconds * 1000 >= static_cast<double>(point.span.count()))
        return point.span == std::chrono::seconds(1) ? "Mittel aus 1 s" : "Mittel aus 1 min";
    return "Mittel aus " + fixedText(seconds, seconds == std::floor(seconds) ? 0 : 1) + " s";
}

// A number rounded to `decimals`, as a spreadsheet shows and sums it.
double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

lxw_datetime localDateTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time.time_since_epoch()).count();
    const long long seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const std::tm local = localCalendarTime(static_cast<std::time_t>(seconds));
    lxw_datetime cell{};
    cell.year = local.tm_year + 1900;
    cell.month = local.tm_mon + 1;
    cell.day = local.tm_mday;
    cell.hour = local.tm_hour;
    cell.min = local.tm_min;
    cell.sec = local.tm_sec + static_cast<double>(ms - seconds * 1000) / 1000.0;
    return cell;
}

// One workbook being written, its worksheets filled row by row.
class Writer {
public:
    Writer(lxw_workbook* book, std::uint32_t rowsPerSheet, std::int64_t periodMs,
           const std::optional<Quantity>& quantity)
        : book_(book), sheetCapacity_(rowsPerSheet), periodMs_(periodMs), quantity_(quantity) {
        timeFormat_ = workbook_add_format(book_);
        format_set_num_format(timeFormat_, "yyyy-mm-dd hh:mm:ss.000");
        voltsFormat_ = workbook_add_format(book_);
        format_set_num_format(voltsFormat_, "0.000");
        meanFormat_ = workbook_add_format(book_);
        format_set_num_format(meanFormat_, "0.0");
        headerFormat_ = workbook_add_format(book_);
        format_set_bold(headerFormat_);
        if (quantity_) {
            quantityFormat_ = workbook_add_format(book_);
            const std::string format =
                quantity_->decimals > 0 ? "0." + std::string(size_t(quantity_->decimals), '0') : "0";
            format_set_num_format(quantityFormat_, format.c_str());
        }
    }

    // The first error met, as libxlsxwriter names it; LXW_NO_ERROR while all is well.
    lxw_error error() const { return error_; }

    // A tick's volts are the number its recording holds ("1.802", not
    // 1.80175948 from the float the window computes); the mean of an older
    // second or minute to the millivolt.
    static double volts(const HistoryPoint& point) {
        if (point.span.count() > 0) return rounded(voltsFromRaw(point.mean), 3);
        const std::string text = voltsNumber(levelOfRaw(static_cast<int>(point.mean)));
        double number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }

    // A tick's value as its recording holds it, rounded to the quantity's
    // decimals; an older second or minute has the value of its mean.
    double quantityValue(const HistoryPoint& point) const {
        if (point.span.count() > 0) return quantityOfRaw(*quantity_, point.mean);
        const std::string text = quantityNumber(quantityOfRaw(*quantity_, point.raw), quantity_->decimals);
        double number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }

    void write(const HistoryPoint& point) {
        if (!sheet_ || row_ >= sheetCapacity_) newSheet();
        if (error_ != LXW_NO_ERROR) return;
        lxw_datetime time = localDateTime(point.time);
        check(worksheet_write_datetime(sheet_, row_, 0, &time, timeFormat_));
        const std::string offset = utcOffsetText(utcOffsetMinutes(point.time));
        check(worksheet_write_string(sheet_, row_, OFFSET_COLUMN, offset.c_str(), nullptr));
        const bool summary = point.span.count() > 0;
        const bool ok = point.state == ReadingState::ok;
        if (ok) {
            // A mean of converter units to a tenth.
            if (summary)
                check(worksheet_write_number(sheet_, row_, 1, rounded(point.mean, 1), meanFormat_));
            else
                check(worksheet_write_number(sheet_, row_, 1, point.mean, nullptr));
            check(worksheet_write_number(sheet_, row_, 2, volts(point), voltsFormat_));
        }
        const std::string state = summary && ok ? summaryWord(point, periodMs_) : stateWord(point.state);
        check(worksheet_write_string(sheet_, row_, 3, state.c_str(), nullptr));
        if (summary) {
            // What the mean stands for: its extremes, how many readings and
            // missing ticks, and its real length.
            if (ok) {
                check(worksheet_write_number(sheet_, row_, 4, point.min, nullptr));
                check(worksheet_write_number(sheet_, row_, 5, point.max, nullptr));
                check(worksheet_write_number(sheet_, row_, 6, rounded(voltsFromRaw(point.min), 3), voltsFormat_));
                check(worksheet_write_number(sheet_, row_, 7, rounded(voltsFromRaw(point.max), 3), voltsFormat_));
            }
            check(worksheet_write_number(sheet_, row_, 8, static_cast<double>(point.readings), nullptr));
            check(worksheet_write_number(sheet_, row_, 9, static_cast<double>(point.missing), nullptr));
            check(worksheet_write_number(sheet_, row_, 10, coveredSeconds(point, periodMs_), nullptr));
        }
        if (quantity_ && ok)
            check(worksheet_write_number(sheet_, row_, QUANTITY_COLUMN, quantityValue(point), quantityFormat_));
        ++row_;
        ++rowsPerSheet_.back();
    }

    // A workbook needs a worksheet even when there are no rows.
    void finish() {
        if (!sheet_) newSheet();
    }

    // Rows written on each worksheet, its header included.
    const std::vector<std::uint32_t>& rowsPerSheet() const { return rowsPerSheet_; }

private:
    void check(lxw_error result) {
        if (error_ == LXW_NO_ERROR) error_ = result;
    }

    void newSheet() {
        ++sheets_;
        const std::string name = sheets_ == 1 ? "Verlauf" : "Verlauf " + std::to_string(sheets_);
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (!sheet_) {
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        row_ = 0;
        for (lxw_col_t column = 0; column < COLUMNS; ++column)
            check(worksheet_write_string(sheet_, 0, column, HEADER[column], headerFormat_));
        if (quantity_) {
            check(worksheet_write_string(sheet_, 0, QUANTITY_COLUMN, quantityColumnName(*quantity_).c_str(),
                                         headerFormat_));
            check(worksheet_set_column(sheet_, QUANTITY_COLUMN, QUANTITY_COLUMN, 16, nullptr));
        }
        check(worksheet_set_column(sheet_, 0, 0, 24, nullptr));
        check(worksheet_set_column(sheet_, 2, 2, 13, nullptr));
        check(worksheet_set_column(sheet_, 3, 3, 16, nullptr));
        check(worksheet_set_column(sheet_, 4, 10, 15, nullptr));
        row_ = 1;
        rowsPerSheet_.push_back(1);
    }

    // After the columns of every workbook, so that theirs keep their places.
    static constexpr lxw_col_t QUANTITY_COLUMN = COLUMNS;

    lxw_workbook* book_;
    std::uint32_t sheetCapacity_;
    std::int64_t periodMs_;
    const std::optional<Quantity>& quantity_;
    lxw_format* meanFormat_ = nullptr;
    lxw_format* quantityFormat_ = nullptr;
    std::vector<std::uint32_t> rowsPerSheet_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    int sheets_ = 0;
    lxw_format* timeFormat_ = nullptr;
    lxw_format* voltsFormat_ = nullptr;
    lxw_format* headerFormat_ = nullptr;
    lxw_error error_ = LXW_NO_ERROR;
};

}  // namespace

std::string exportXlsx(const HistoryStore& store, const std::string& path, std::chrono::system_clock::time_point from,
                       std::chrono::system_clock::time_point to, const XlsxExportOptions& options) {
    if (path.empty()) return "no file name given";
    if (options.rowsPerSheet < 2) return "a worksheet must hold a row besides the header";
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code status;
    if (fs::is_directory(target, status)) return std::strerror(EISDIR);

    // A name of our own in the same folder, so that the rename cannot cross
    // file systems; made like any new file, so that the workbook gets the
    // permissions the user's umask gives.
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    bool exists = true;
    for (int attempt = 0; exists && attempt < 100; ++attempt) {
        temporary = (folder / fs::u8path("." + target.filename().u8string() + "." + std::to_string(currentProcessId()) +
                                         "-" + std::to_string(serial++) + ".tmp"))
                        .u8string();
        const std::string refusal = createNewFile(temporary, exists);
        if (!refusal.empty() && !exists) return refusal;
    }
    if (exists) return std::strerror(EEXIST);
    std::string folderName = folder.u8string();

    lxw_workbook_options bookOptions{};
    bookOptions.constant_memory = LXW_TRUE;  // rows go to disk as they come, not into memory
    bookOptions.tmpdir = folderName.data();
    lxw_workbook* book = workbook_new_opt(temporary.c_str(), &bookOptions);
    if (!book) {
        removeFile(temporary);
        return "out of memory";
    }
    Writer writer(book, options.rowsPerSheet, store.samplingPeriod().count(), options.quantity);
    const std::size_t total = store.pointCount(from, to);
    std::size_t done = 0;
    bool cancelled = false;
    store.forEach(from, to, [&](const HistoryPoint& point) {
        if (cancelled) return;
        writer.write(point);
        if (++done % PROGRESS_ROWS != 0) return;
        if (options.progress) options.progress(static_cast<double>(done) / static_cast<double>(total));
        cancelled = options.cancel && options.cancel->load(std::memory_order_relaxed);
    });
    writer.finish();
    if (!cancelled && options.progress) options.progress(XLSX_CLOSING);
    const lxw_error written = writer.error();
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int closeErrno = errno;
    std::string reason;
    if (cancelled)
        reason = XLSX_EXPORT_CANCELLED;
    else if (written != LXW_NO_ERROR)
        reason = lxw_strerror(written);
    else if (closed != LXW_NO_ERROR)
        // The system's reason ("Auf dem Gerät ist kein Speicherplatz mehr
        // verfügbar") where there is one, in the user's language.
        reason = closeErrno ? std::strerror(closeErrno) : lxw_strerror(closed);
    else
        reason = checkWorkbook(temporary, writer.rowsPerSheet());
    // On the disk before it takes its final name, so that a crash right after
    // leaves either the old file or the whole new one.
    if (reason.empty()) reason = flushToDisk(temporary);
    // A cancel that came while the workbook was closed: the last moment at
    // which the earlier file can still stay.
    if (reason.empty() && options.cancel && options.cancel->load(std::memory_order_relaxed))
        reason = XLSX_EXPORT_CANCELLED;
    if (reason.empty()) reason = replaceFile(temporary, path);
    if (!reason.empty()) removeFile(temporary);
    if (reason.empty() && options.progress) options.progress(1.0);
    return reason;
}

std::string exportXlsx(const HistoryStore& store, const std::string& path, const XlsxExportOptions& options) {
    const auto first = store.firstTime(), last = store.lastTime();
    const auto from = first ? *first : std::chrono::system_clock::time_point{};
    const auto to = last ? *last + std::chrono::milliseconds(1) : from;
    return exportXlsx(store, path, from, to, options);
}
