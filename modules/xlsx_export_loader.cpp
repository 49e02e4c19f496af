// The window program's exportXlsx() on Linux: the export comes from its
// module, loaded the first time the user exports. A module that cannot be
// loaded is the export's failure, told where every failure of it is told.
#include "module_loader.h"
#include "xlsx_export.h"
#include "xlsx_export_module.h"

namespace {

std::string exportThroughModule(const HistoryStore& store, const std::string& path,
                                const std::chrono::system_clock::time_point* from,
                                const std::chrono::system_clock::time_point* to, const XlsxExportOptions& options) {
    std::string failure;
    const auto entry = moduleFunction<decltype(pegelblick_export_xlsx)>(XLSX_EXPORT_MODULE, XLSX_EXPORT_ENTRY, failure);
    if (!entry) return "the spreadsheet export cannot be loaded: " + failure;
    return entry(store, path, from, to, options);
}

}  // namespace

std::string exportXlsx(const HistoryStore& store, const std::string& path, std::chrono::system_clock::time_point from,
                       std::chrono::system_clock::time_point to, const XlsxExportOptions& options) {
    return exportThroughModule(store, path, &from, &to, options);
}

std::string exportXlsx(const HistoryStore& store, const std::string& path, const XlsxExportOptions& options) {
    return exportThroughModule(store, path, nullptr, nullptr, options);
}
