#include "recording_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "recording_row.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The few file calls, over the C runtime's descriptors on Windows.
#ifdef _WIN32
std::wstring widened(const std::string& path) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    return wide;
}
int openShared(const std::string& path, int flags, int share) {
    int fd = -1;
    const errno_t failure =
        _wsopen_s(&fd, widened(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, share, _S_IREAD | _S_IWRITE);
    if (failure != 0) errno = failure;
    return fd;
}
// Held with a share mode that lets others read but not write, so that a
// second recording (or any other writer) is refused while this one runs.
int openForRecording(const std::string& path, std::string& refusal) {
    const int fd = openShared(path, _O_RDWR | _O_CREAT | _O_APPEND, _SH_DENYWR);
    if (fd >= 0) return fd;
    const unsigned long systemError = _doserrno;  // the system's error behind errno
    // Another recording, or any program that has the file open for writing
    // or that denies writing to it (a spreadsheet that opened it).
    refusal = systemError == ERROR_SHARING_VIOLATION ? "in use: another program holds it open" : std::strerror(errno);
    return -1;
}
// The share mode taken when opening is the lock.
std::string lockAgainstOtherRecordings(int, bool&) {
    return {};
}
long long writeFile(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
long long readFile(int fd, char* data, size_t size) {
    return _read(fd, data, static_cast<unsigned>(size));
}
long long seekTo(int fd, long long offset, int whence) {
    return _lseeki64(fd, offset, whence);
}
bool isDirectory(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFDIR);
}
bool isRegularFile(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG);
}
bool cutBack(int fd, long long size) {
    return _chsize_s(fd, size) == 0;
}
long long sizeOf(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 ? status.st_size : -1;
}
bool createFolder(const std::string& path) {
    return _wmkdir(widened(path).c_str()) == 0;
}
bool isFolder(const std::string& path) {
    struct _stat64 status {};
    return _wstat64(widened(path).c_str(), &status) == 0 && (status.st_mode & _S_IFDIR);
}
// The share mode denies renaming and deleting an open file: it stays where it was opened.
bool sameFileAt(int, const std::string&) {
    return true;
}
void flushToDisk(int fd) {
    _commit(fd);
}
void closeFile(int fd) {
    _close(fd);
}
#else
int openForRecording(const std::string& path, std::string& refusal) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) refusal = std::strerror(errno);
    return fd;
}
// A lock that every recording takes: a second one is refused while this one
// runs. A file system that keeps no locks (some network or FUSE file
// systems) gets the recording unlocked, which `unlocked` tells.
std::string lockAgainstOtherRecordings(int fd, bool& unlocked) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EWOULDBLOCK) return "in use: another recording holds it";
    unlocked = true;
    return std::strerror(errno);
}
long long writeFile(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
long long readFile(int fd, char* data, size_t size) {
    return ::read(fd, data, size);
}
long long seekTo(int fd, long long offset, int whence) {
    return ::lseek(fd, offset, whence);
}
bool isDirectory(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}
bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
bool cutBack(int fd, long long size) {
    return ::ftruncate(fd, size) == 0;
}
long long sizeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}
bool createFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;  // the umask takes away what it should
}
bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
bool sameFileAt(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}
void flushToDisk(int fd) {
    ::fsync(fd);
}
void closeFile(int fd) {
    ::close(fd);
}
#endif

// The longest first line read to tell a recording: longer than any header,
// a quantity's column with the longest name and unit, quoted, included.
constexpr long long LONGEST_FIRST_LINE = 1024;

// Reads `size` bytes from `offset` on; false if they cannot all be read.
bool readAt(int fd, long long offset, std::string& data) {
    if (seekTo(fd, offset, SEEK_SET) != offset) return false;
    size_t got = 0;
    while (got < data.size()) {
        const long long n = readFile(fd, &data[got], data.size() - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The first line of a file, without its line end, read no further than a
// recording's header could be long; `whole` tells whether its line end came.
std::string firstLine(int fd, long long size, bool& whole) {
    std::string start(static_cast<size_t>(std::min<long long>(size, LONGEST_FIRST_LINE)), '\0');
    whole = false;
    if (!readAt(fd, 0, start)) return {};
    const size_t lineEnd = start.find('\n');
    whole = lineEnd != std::string::npos;
    return start.substr(0, lineEnd);
}

// Why an existing file that does not begin with `header` and a line end is
// refused: another recording's header, a recording that lost its header, or
// no recording at all. Empty if it does begin so.
std::string refusalOfFirstLine(int fd, long long size, const std::string& header) {
    bool whole = false;
    std::string line = firstLine(fd, size, whole);
    if (whole && !line.empty() && line.back() == '\r') line.pop_back();
    if (whole && line == header) return {};
    if (whole && isRecordingHeader(line)) return otherColumnsReason(line, header);
    // A rotation that copies the file and then truncates it can leave rows
    // without their header; the rows are ours, but nothing proves the file
    // whole, so it is left for the user to mend.
    if (looksLikeRecordingRow(line))
        return "a recording that lost its header line (" + header +
               "), as a rotation by copy and truncate leaves it: put that line at its start, or move the file away";
    return notARecordingReason();
}

// The length of the file up to its last line end, read backwards from its
// end (a recording's lines are short); -1 if the file cannot be read.
long long lengthOfCompleteLines(int fd, long long size) {
    constexpr long long CHUNK = 4096;
    for (long long end = size; end > 0;) {
        const long long begin = end > CHUNK ? end - CHUNK : 0;
        std::string chunk(static_cast<size_t>(end - begin), '\0');
        if (!readAt(fd, begin, chunk)) return -1;
        const size_t lineEnd = chunk.rfind('\n');
        if (lineEnd != std::string::npos) return begin + static_cast<long long>(lineEnd) + 1;
        end = begin;
    }
    return 0;
}

}  // namespace

void reportRecordingFailure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "pegelblick: %s: %s\n", path.c_str(), reason.c_str());
    std::fflush(stderr);
}

std::string makeFolder(const std::string& path) {
    if (createFolder(path)) return {};
    if (errno != EEXIST) return std::strerror(errno);
    // Something in the way that is no folder fails as opening a file in it would.
    return isFolder(path) ? std::string() : std::strerror(ENOTDIR);
}

void letWritesBeyondTheSizeLimitFail() {
#ifndef _WIN32
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      path_(std::move(other.path_)),
      header_(std::move(other.header_)) {}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
        header_ = std::move(other.header_);
    }
    return *this;
}

RecordingFile::~RecordingFile() {
    close();
}

std::string RecordingFile::open(const std::string& path, const std::string& header,
                                const std::function<bool()>& continueEarlier) {
    close();
    writeFailed_ = false;
    if (path.empty()) return "no file name given";
    // Reading too, to tell an earlier recording from any other file. Appending
    // puts every write at the end, wherever the file stands then. Nothing is
    // ever truncated on opening.
    std::string refusal;
    const int fd = openForRecording(path, refusal);
    if (fd < 0) return refusal;
    const auto refuse = [fd](const std::string& reason) {
        closeFile(fd);
        return reason;
    };
    if (isDirectory(fd)) return refuse(std::strerror(EISDIR));
    // A pipe or a device could hold up the window on every write, or swallow
    // the rows; a recording goes into a plain file.
    if (!isRegularFile(fd)) return refuse("not a regular file");
    // Before anything is read or changed: two recordings into one file would
    // interleave their rows.
    bool unlocked = false;
    const std::string lockFailure = lockAgainstOtherRecordings(fd, unlocked);
    if (!lockFailure.empty() && !unlocked) return refuse(lockFailure);
    long long size = seekTo(fd, 0, SEEK_END);
    if (size < 0) return refuse(std::strerror(errno));
    if (size > 0) {
        const std::string refusal = refusalOfFirstLine(fd, size, header);
        if (!refusal.empty()) return refuse(refusal);
        if (continueEarlier && !continueEarlier()) return refuse("");
        // A row glued onto a cut-short line would shift every column after it.
        errno = 0;
        const long long complete = lengthOfCompleteLines(fd, size);
        if (complete < 0) return refuse(std::strerror(errno != 0 ? errno : EIO));
        if (complete < size) {
            if (!cutBack(fd, complete)) return refuse(std::strerror(errno));
            reportRecordingFailure(path, "cut off its incomplete last line (" + std::to_string(size - complete) +
                                             " bytes) before continuing");
            size = complete;
        }
    }
    if (unlocked)
        reportRecordingFailure(
            path, "recording without a lock (" + lockFailure + "): another program may write into the file as well");
    fd_ = fd;
    size_ = size > 0 ? size : 0;
    path_ = path;
    header_ = header + RECORDING_LINE_END;
    if (size <= 0) return append(header_);
    return {};
}

std::string RecordingFile::append(const std::string& line) {
    if (fd_ < 0) return std::strerror(EBADF);
    // Cut short under the recording (a rotation by copy and truncate): the
    // rows go on at the new end, and a file emptied gets its header again.
    const long long current = sizeOf(fd_);
    if (current >= 0 && current < size_) {
        size_ = current;
        if (current > 0) {
            const long long complete = lengthOfCompleteLines(fd_, current);
            if (complete >= 0 && complete < current && cutBack(fd_, complete)) size_ = complete;
        }
        reportRecordingFailure(path_, "was cut short to " + std::to_string(size_) + " bytes under the recording" +
                                          (size_ == 0 ? ", which goes on with its header" : ""));
        if (size_ == 0) {
            const std::string failure = append(header_);
            if (!failure.empty()) return failure;
        }
    }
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
    writeFailed_ = true;
    cutBack(fd_, size_);
    close();
    return reason;
}

bool RecordingFile::stillAtItsPath() const {
    return fd_ >= 0 && sameFileAt(fd_, path_);
}

void RecordingFile::close() {
    if (fd_ < 0) return;
    flushToDisk(fd_);
    closeFile(fd_);
    fd_ = -1;
}
