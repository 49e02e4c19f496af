// The file calls on Linux: the POSIX calls, which take UTF-8 names as they are.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_access.h"

std::FILE* openForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

std::string createNewFile(const std::string& path, bool& exists) {
    // O_CREAT with O_EXCL makes the check and the creation one step, so an existing file is never
    // opened or emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

std::string flushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const bool flushed = ::fsync(fd) == 0;
    // Kept before close, which may overwrite errno.
    const int failure = errno;
    ::close(fd);
    return flushed ? std::string() : std::strerror(failure);
}

std::string replaceFile(const std::string& from, const std::string& to) {
    // rename works only within one file system; across two it fails and returns that reason.
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::string() : std::strerror(errno);
}

// A failed removal goes unreported, also when no such file exists.
void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(::getpid());
}
