// The module of the history's spreadsheet export, with libxlsxwriter and
// minizip: the span [*from, *to), or everything when they are null.
#pragma once

#include <chrono>
#include <string>

#include "module_entries.h"
#include "xlsx_export.h"

constexpr const char* XLSX_EXPORT_MODULE = "xlsx-export.so";
extern "C" PEGELBLICK_MODULE_ENTRY std::string pegelblick_export_xlsx(const HistoryStore& store,
                                                                      const std::string& path,
                                                                      const std::chrono::system_clock::time_point* from,
                                                                      const std::chrono::system_clock::time_point* to,
                                                                      const XlsxExportOptions& options);
constexpr const char* XLSX_EXPORT_ENTRY = "pegelblick_export_xlsx";
