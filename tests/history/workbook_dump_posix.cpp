// On Linux, the script runs as a child whose output is read.
#include "spawned_child.h"
#include "workbook_dump.h"

std::string dumpWorkbook(const std::string& path) {
    return outputOf({"/usr/bin/python3", XLSX_DUMP_SCRIPT, path});
}
