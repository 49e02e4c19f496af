// The archive call of file_access.h on Linux, apart from the other file
// calls: only the spreadsheet export reads archives, and only it links minizip.
#include "file_access.h"

unzFile openArchive(const std::string& path) {
    return unzOpen64(path.c_str());
}
