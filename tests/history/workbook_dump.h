// A workbook's cells as a reader this project did not write sees them:
// Debian's Python with openpyxl runs dump_xlsx.py on the build machine.
#pragma once

#include <string>

// dump_xlsx.py's lines for the workbook at `path` (UTF-8); empty when it
// cannot be read.
std::string dumpWorkbook(const std::string& path);
