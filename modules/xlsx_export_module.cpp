// The module that exports the history to .xlsx: the export of history/, with
// libxlsxwriter and minizip.
#include "xlsx_export_module.h"

std::string pegelblick_export_xlsx(const HistoryStore& store, const std::string& path,
                                   const std::chrono::system_clock::time_point* from,
                                   const std::chrono::system_clock::time_point* to, const XlsxExportOptions& options) {
    return from && to ? exportXlsx(store, path, *from, *to, options) : exportXlsx(store, path, options);
}
