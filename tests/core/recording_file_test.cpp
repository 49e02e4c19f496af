// The recording file on a real file system: appending, refusing files that
// are not recordings, and cutting a row that could not be written whole.
#include "recording_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "csv_reader.h"
#include "recording_row.h"
#include "temporary_folder.h"

namespace {

const std::string HEADER = std::string(RECORDING_HEADER) + "\n";
const std::string ROW = "2026-12-16T09:30:01.123+01:00,512,1.802,ok\n";

class RecordingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary.path().empty()) << "no temporary folder";
        folder = temporary.path();
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TemporaryFolder temporary{"recording-file-test"};
    std::string folder;
};

TEST_F(RecordingFileTest, ANewOrEmptyFileGetsTheHeaderAndEveryRowAfterIt) {
    for (const bool existsEmpty : {false, true}) {
        const std::string path = folder + (existsEmpty ? "/empty.csv" : "/new.csv");
        if (existsEmpty) write("empty.csv", "");
        {
            RecordingFile file;
            ASSERT_EQ(file.open(path, RecordingFile::Mode::append), "");
            EXPECT_TRUE(file.isOpen());
            EXPECT_EQ(fileContents(path), HEADER) << "the header reaches the file at once";
            EXPECT_EQ(file.append(ROW), "");
            EXPECT_EQ(fileContents(path), HEADER + ROW) << "each row reaches the file at once";
        }
        EXPECT_EQ(fileContents(path), HEADER + ROW);
    }
}

TEST_F(RecordingFileTest, AnEarlierRecordingIsContinuedWithoutASecondHeader) {
    const std::string path = write("earlier.csv", HEADER + ROW);
    RecordingFile file;
    ASSERT_EQ(file.open(path, RecordingFile::Mode::append), "");
    EXPECT_EQ(file.append(ROW), "");
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(fileContents(path), HEADER + ROW + ROW);
}

TEST_F(RecordingFileTest, StartingAnewReplacesWhateverTheFileHeld) {
    const std::string path = write("chosen.csv", "anything at all\n");
    RecordingFile file;
    ASSERT_EQ(file.open(path, RecordingFile::Mode::anew), "");
    EXPECT_EQ(file.append(ROW), "");
    EXPECT_EQ(fileContents(path), HEADER + ROW);
}

TEST_F(RecordingFileTest, AFileThatCannotTakeARecordingIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::string foreign = write("foreign.csv", "a,b,c\n1,2,3\n");
    const std::string almost = write("almost.csv", "time,raw,volts,state,extra\n");
    const std::string plain = write("plain.txt", "text");
    std::vector<Case> cases = {
        {"a foreign CSV file", foreign, "not a recording"},
        {"a longer header", almost, "not a recording"},
        {"a folder", folder, "Is a directory"},
        {"a missing folder", folder + "/missing/rec.csv", "No such file or directory"},
        {"below a plain file", plain + "/rec.csv", "Not a directory"},
    };
    // Root may write anywhere; the permission case means something only for other users.
    const std::string locked = write("locked.csv", HEADER + ROW);
    chmod(locked.c_str(), 0444);
    if (geteuid() != 0) cases.push_back({"a write-protected recording", locked, "Permission denied"});

    for (const auto& c : cases) {
        struct stat before {};
        const bool existed = stat(c.path.c_str(), &before) == 0;
        const std::string contents = existed && !S_ISDIR(before.st_mode) ? fileContents(c.path) : "";
        RecordingFile file;
        const std::string reason = file.open(c.path, RecordingFile::Mode::append);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_FALSE(file.isOpen()) << c.name;
        struct stat after {};
        EXPECT_EQ(stat(c.path.c_str(), &after) == 0, existed) << c.name;
        if (existed && !S_ISDIR(before.st_mode)) {
            EXPECT_EQ(fileContents(c.path), contents) << c.name;
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        }
    }
}

// In a child process whose file size limit falls in the middle of a row: the
// short write is noticed, the partial row cut off and the file closed.
TEST_F(RecordingFileTest, ARowThatDoesNotFitIsCutOffAndTheRecordingEnds) {
    const std::string path = folder + "/limited.csv";
    const size_t limit = HEADER.size() + 3 * ROW.size() + ROW.size() / 2;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        RecordingFile file;
        if (!file.open(path, RecordingFile::Mode::append).empty()) _exit(10);
        for (int row = 0; row < 3; ++row)
            if (!file.append(ROW).empty()) _exit(11);
        const std::string reason = file.append(ROW);
        if (reason != "File too large") _exit(12);
        if (file.isOpen()) _exit(13);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no open, 11: an early row failed, 12: wrong reason, 13: still open";
    EXPECT_EQ(fileContents(path), HEADER + ROW + ROW + ROW);
}

// A pipe without a reader would hold up every write once its buffer is
// full; /dev/full fails every write and /dev/null swallows the rows.
TEST_F(RecordingFileTest, OnlyAPlainFileTakesARecording) {
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    for (const std::string& path : {pipe, std::string("/dev/full"), std::string("/dev/null")}) {
        RecordingFile file;
        EXPECT_EQ(file.open(path, RecordingFile::Mode::append), "not a regular file") << path;
        EXPECT_FALSE(file.isOpen()) << path;
    }
}

}  // namespace
