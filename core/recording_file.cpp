#include "recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "recording_row.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The few file calls, over the C runtime's descriptors on Windows.
#ifdef _WIN32
int openFile(const std::string& path, int flags) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    int fd = -1;
    _wsopen_s(&fd, wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return fd;
}
long long writeFile(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
long long readFile(int fd, char* data, size_t size) {
    return _read(fd, data, static_cast<unsigned>(size));
}
long long seekTo(int fd, int whence) {
    return _lseeki64(fd, 0, whence);
}
bool isDirectory(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFDIR);
}
bool isRegularFile(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG);
}
void cutBack(int fd, long long size) {
    _chsize_s(fd, size);
}
void flushToDisk(int fd) {
    _commit(fd);
}
void closeFile(int fd) {
    _close(fd);
}
constexpr int READ_WRITE = _O_RDWR, CREATE = _O_CREAT, APPEND = _O_APPEND, TRUNCATE = _O_TRUNC;
#else
int openFile(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}
long long writeFile(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
long long readFile(int fd, char* data, size_t size) {
    return ::read(fd, data, size);
}
long long seekTo(int fd, int whence) {
    return ::lseek(fd, 0, whence);
}
bool isDirectory(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}
bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
void cutBack(int fd, long long size) {
    if (::ftruncate(fd, size) != 0) {
        // Nothing more can be done: the reason already given stands.
    }
}
void flushToDisk(int fd) {
    ::fsync(fd);
}
void closeFile(int fd) {
    ::close(fd);
}
constexpr int READ_WRITE = O_RDWR, CREATE = O_CREAT, APPEND = O_APPEND, TRUNCATE = O_TRUNC;
#endif

std::string header() {
    return std::string(RECORDING_HEADER) + RECORDING_LINE_END;
}

// Whether an existing file begins with a recording's header line (with
// either line end: a recording may have begun on the other platform).
bool startsWithHeader(int fd) {
    const std::string expected = RECORDING_HEADER;
    std::string start(expected.size() + 2, '\0');
    size_t got = 0;
    if (seekTo(fd, SEEK_SET) != 0) return false;
    while (got < start.size()) {
        const long long n = readFile(fd, &start[got], start.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    start.resize(got);
    return start.rfind(expected + "\n", 0) == 0 || start.rfind(expected + "\r\n", 0) == 0;
}

}  // namespace

void reportRecordingFailure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "pegelblick: %s: %s\n", path.c_str(), reason.c_str());
    std::fflush(stderr);
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
    }
    return *this;
}

RecordingFile::~RecordingFile() {
    close();
}

std::string RecordingFile::open(const std::string& path, Mode mode) {
    close();
    // Reading too, to tell an earlier recording from any other file. Appending
    // puts every write at the end, wherever the file stands then.
    const int fd = openFile(path, READ_WRITE | CREATE | APPEND | (mode == Mode::anew ? TRUNCATE : 0));
    if (fd < 0) return std::strerror(errno);
    if (isDirectory(fd)) {
        closeFile(fd);
        return std::strerror(EISDIR);
    }
    // A pipe or a device could hold up the window on every write, or swallow
    // the rows; a recording goes into a plain file.
    if (!isRegularFile(fd)) {
        closeFile(fd);
        return "not a regular file";
    }
    const long long size = seekTo(fd, SEEK_END);
    if (size > 0) {
        if (mode == Mode::append && !startsWithHeader(fd)) {
            closeFile(fd);
            return std::string("not a recording of this program (its first line is not ") + RECORDING_HEADER + ")";
        }
    }
    fd_ = fd;
    size_ = size > 0 ? size : 0;
    path_ = path;
    if (size <= 0) return append(header());
    return {};
}

std::string RecordingFile::append(const std::string& line) {
    if (fd_ < 0) return std::strerror(EBADF);
    long long written = writeFile(fd_, line.data(), line.size());
    if (written >= 0 && static_cast<size_t>(written) < line.size()) {
        // A short write (a full disk, the file size limit): the rest once
        // more, which either completes the line or says why it cannot.
        const long long rest = writeFile(fd_, line.data() + written, line.size() - static_cast<size_t>(written));
        written = rest < 0 ? -1 : written + rest;
    }
    if (written == static_cast<long long>(line.size())) {
        size_ += written;
        return {};
    }
    const std::string reason = std::strerror(written < 0 ? errno : EIO);
    cutBack(fd_, size_);
    close();
    return reason;
}

void RecordingFile::close() {
    if (fd_ < 0) return;
    flushToDisk(fd_);
    closeFile(fd_);
    fd_ = -1;
}
