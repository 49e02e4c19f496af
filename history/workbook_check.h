// Reads a finished .xlsx back before it is handed over. libxlsxwriter builds
// every worksheet in a temporary file whose write errors it does not see: a
// disk that fills up leaves a well-formed archive holding a worksheet cut
// short. Only a workbook that is whole passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether the archive at `path` opens, every part's checksum holds and its
// XML ends with a closing tag, and worksheet N (sheetN.xml) has
// rowsPerSheet[N - 1] rows. The reason when not; empty when whole.
std::string checkWorkbook(const std::string& path, const std::vector<std::uint32_t>& rowsPerSheet);
