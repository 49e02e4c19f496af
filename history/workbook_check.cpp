/*
 * Reads a finished archive from its first part to its last and holds it against the row counts
 * kept while it was written. One pass does it: each part is unpacked in blocks, its row tags are
 * counted and its last visible character is remembered, and both are judged when the part ends.
 * The first fault ends the pass, and the caller gets the same text whatever the fault was.
 */
#include "workbook_check.h"

#include <cstring>

#include "file_access.h"

namespace {

constexpr const char* INCOMPLETE = "the workbook could not be written whole (is the disk full?)";

// The number N of "xl/worksheets/sheetN.xml"; 0 for any other part.
std::size_t worksheetNumber(const char* name) {
    constexpr const char* prefix = "xl/worksheets/sheet";
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0) return 0;
    // "xl/worksheets/sheet12.xml" gives 12; a name without digits, or with more after ".xml",
    // gives 0 and has no rows compared.
    std::size_t number = 0;
    const char* c = name + length;
    for (; *c >= '0' && *c <= '9'; ++c) number = number * 10 + static_cast<std::size_t>(*c - '0');
    return std::strcmp(c, ".xml") == 0 ? number : 0;
}

}  // namespace

std::string checkWorkbook(const std::string& path, const std::vector<std::uint32_t>& rowsPerSheet) {
    unzFile archive = openArchive(path);
    if (!archive) return INCOMPLETE;
    // A worksheet that is absent from the archive never reaches the comparison of rows; its flag,
    // still false after the loop, is what tells.
    std::vector<bool> seen(rowsPerSheet.size(), false);
    bool whole = unzGoToFirstFile(archive) == UNZ_OK;
    std::vector<char> buffer(1 << 16);
    while (whole) {
        char name[256];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(archive) != UNZ_OK) {
            whole = false;
            break;
        }
        const std::size_t sheet = worksheetNumber(name);
        // Rows are counted by their opening tag, which may straddle two reads.
        const std::string tag = "<row ";
        std::string tail;
        std::uint64_t rows = 0;
        char last = 0;
        int got;
        while ((got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            std::string text = tail;
            text.append(buffer.data(), static_cast<std::size_t>(got));
            for (std::size_t at = 0; (at = text.find(tag, at)) != std::string::npos; at += tag.size()) ++rows;
            // Keeps 4 characters, one fewer than the tag: "<ro" here and "w " in the next block
            // make one match, while a tag already counted cannot fit into the tail and count
            // twice.
            tail = text.substr(text.size() - std::min(text.size(), tag.size() - 1));
            for (int i = got - 1; i >= 0; --i)
                if (buffer[static_cast<std::size_t>(i)] > ' ') {
                    last = buffer[static_cast<std::size_t>(i)];
                    break;
                }
        }
        // Closing checks the part's checksum.
        if (unzCloseCurrentFile(archive) != UNZ_OK || got < 0) whole = false;
        const bool xml = std::strlen(name) > 4 && (std::strcmp(name + std::strlen(name) - 4, ".xml") == 0 ||
                                                   std::strcmp(name + std::strlen(name) - 5, ".rels") == 0);
        // `last` is still 0 for an empty part, so empty XML fails too.
        if (xml && last != '>') whole = false;
        if (sheet > 0) {
            if (sheet > rowsPerSheet.size() || rows != rowsPerSheet[sheet - 1])
                whole = false;
            else
                seen[sheet - 1] = true;
        }
        if (!whole) break;
        const int next = unzGoToNextFile(archive);
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        whole = next == UNZ_OK;
    }
    unzClose(archive);
    for (bool found : seen) whole = whole && found;
    return whole ? "" : INCOMPLETE;
}
