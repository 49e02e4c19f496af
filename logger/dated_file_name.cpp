/*
 * Expands the percent fields of a file name and works out which folders of the result depend on
 * the date. The scans step over a percent sign together with the character after it, so the second
 * half of %% is not taken for the start of a field. Nothing is kept between calls, but dateFolders
 * needs a name filled in from the same pattern.
 */
#include "dated_file_name.h"

#include <cstdio>

#include "recording_row.h"

namespace {

bool isField(char c) {
    return c == 'Y' || c == 'm' || c == 'd' || c == '%';
}

}  // namespace

std::string dateFieldError(const std::string& pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 == pattern.size()) return "a % at the end of the name (%Y, %m, %d and %% may stand in it)";
        if (!isField(pattern[i + 1]))
            return std::string("unknown field %") + pattern[i + 1] + " (%Y, %m, %d and %% may stand in the name)";
        ++i;
    }
    return {};
}

bool hasDateFields(const std::string& pattern) {
    // A percent sign at the very end is left out and counts as no field.
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] != '%') return true;
        ++i;
    }
    return false;
}

std::string datedFileName(const std::string& pattern, const std::tm& local) {
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A lone % at the end is copied as it stands, as is an unknown field below, so even a
        // pattern that dateFieldError refuses gives a name.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name += pattern[i];
            continue;
        }
        char field[16];
        switch (pattern[++i]) {
            case 'Y':
                // tm_year counts from 1900 and tm_mon from 0: 126 and 11 give 2026 and 12.
                std::snprintf(field, sizeof field, "%04d", local.tm_year + 1900);
                break;
            case 'm':
                std::snprintf(field, sizeof field, "%02d", local.tm_mon + 1);
                break;
            case 'd':
                std::snprintf(field, sizeof field, "%02d", local.tm_mday);
                break;
            case '%':
                std::snprintf(field, sizeof field, "%%");
                break;
            default:
                std::snprintf(field, sizeof field, "%%%c", pattern[i]);
                break;
        }
        name += field;
    }
    return name;
}

std::vector<std::string> dateFolders(const std::string& pattern, const std::string& name) {
#ifdef _WIN32
    const char* separators = "/\\";
#else
    const char* separators = "/";
#endif
    size_t firstField = std::string::npos;
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] != '%') {
            firstField = i;
            break;
        }
        ++i;
    }
    if (firstField == std::string::npos) return {};
    // The fixed part, filled in (%% is one character in the name), ends
    // with the last separator before the first field.
    const size_t lastFixed = pattern.find_last_of(separators, firstField);
    // No field stands before lastFixed, so the empty date has no effect.
    const size_t start =
        lastFixed == std::string::npos ? 0 : datedFileName(pattern.substr(0, lastFixed), {}).size() + 1;
    std::vector<std::string> folders;
    // With /data/%Y/%m/%d.csv start is 6, and the separators at 10 and 13 each end a folder; the
    // file's own name has none after it and is left out.
    for (size_t at = name.find_first_of(separators, start); at != std::string::npos;
         at = name.find_first_of(separators, at + 1))
        if (at > start) folders.push_back(name.substr(0, at));
    return folders;
}

std::tm localCalendarTime(std::chrono::system_clock::time_point moment) {
    return localCalendarTime(std::chrono::system_clock::to_time_t(moment));
}
