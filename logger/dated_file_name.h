// File names with date fields: %Y, %m and %d stand for the local year, month
// and day (%% for a percent sign), so that a name like
// /var/lib/pegelblick/%Y-%m-%d.csv starts a new file every day.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

// Empty if every % in the name starts one of the fields above, else what is wrong.
std::string dateFieldError(const std::string& pattern);

// Whether the name holds a date field at all.
bool hasDateFields(const std::string& pattern);

// The name with its fields filled in from a local calendar date.
std::string datedFileName(const std::string& pattern, const std::tm& local);

// The folders of `name` (the pattern filled in) that come from its date
// fields, outermost first: those below the last folder named before the first
// date field. "/data/%Y/%m/%d.csv" gives "/data/2026" and "/data/2026/12".
std::vector<std::string> dateFolders(const std::string& pattern, const std::string& name);

// The local calendar time of a moment, in the user's time zone.
std::tm localCalendarTime(std::chrono::system_clock::time_point moment);
