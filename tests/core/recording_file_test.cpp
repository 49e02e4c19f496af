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
            ASSERT_EQ(file.open(path, RECORDING_HEADER), "");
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
    ASSERT_EQ(file.open(path, RECORDING_HEADER), "");
    EXPECT_EQ(file.append(ROW), "");
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(fileContents(path), HEADER + ROW + ROW);
}

// A power cut or a crashed writer leaves a line without its end; a row
// written after it would be glued onto it.
TEST_F(RecordingFileTest, AnIncompleteLastLineIsCutOffOnceBeforeContinuing) {
    struct Case {
        const char* name;
        std::string before, kept;
    };
    const std::string longGarbage(10000, 'x');  // longer than one read backwards
    const Case cases[] = {
        {"a row cut short", HEADER + ROW + "2026-12-16T09:30:01.2", HEADER + ROW},
        {"a row without its line end", HEADER + ROW + ROW.substr(0, ROW.size() - 1), HEADER + ROW},
        {"a line end cut in half", HEADER + ROW.substr(0, ROW.size() - 1) + "\r", HEADER},
        {"a long last line", HEADER + ROW + longGarbage, HEADER + ROW},
        {"only the header", HEADER + "20", HEADER},
        {"complete lines", HEADER + ROW, HEADER + ROW},
    };
    for (const Case& c : cases) {
        const std::string path = write("cut.csv", c.before);
        testing::internal::CaptureStderr();
        RecordingFile file;
        const std::string failure = file.open(path, RECORDING_HEADER);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(failure, "") << c.name;
        EXPECT_EQ(file.append(ROW), "") << c.name;
        file.close();
        EXPECT_EQ(fileContents(path), c.kept + ROW) << c.name;
        const size_t cut = c.before.size() - c.kept.size();
        EXPECT_EQ(errors, cut == 0 ? ""
                                   : "pegelblick: " + path + ": cut off its incomplete last line (" +
                                         std::to_string(cut) + " bytes) before continuing\n")
            << c.name;
    }
}

TEST_F(RecordingFileTest, NoFileNameIsRefusedAsSuch) {
    RecordingFile file;
    EXPECT_EQ(file.open("", RECORDING_HEADER), "no file name given");
    EXPECT_FALSE(file.isOpen());
}

// The lock is the file's, whoever holds it: a second recording in this
// process, or one in another process.
TEST_F(RecordingFileTest, AFileAnotherRecordingHoldsIsRefusedUntilItIsClosed) {
    const std::string path = write("held.csv", HEADER + ROW);
    RecordingFile first;
    ASSERT_EQ(first.open(path, RECORDING_HEADER), "");
    RecordingFile second;
    EXPECT_EQ(second.open(path, RECORDING_HEADER), "in use: another recording holds it");
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(first.append(ROW), "");
    EXPECT_EQ(fileContents(path), HEADER + ROW + ROW) << "the refusal changed nothing";
    first.close();
    EXPECT_EQ(second.open(path, RECORDING_HEADER), "") << "free again once the first is closed";
    second.close();

    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(held[0]);
        ::close(release[1]);
        RecordingFile file;
        const char opened = file.open(path, RECORDING_HEADER).empty() ? 'y' : 'n';
        if (::write(held[1], &opened, 1) != 1) _exit(1);
        char ignored;
        while (::read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    char opened = 0;
    ASSERT_EQ(::read(held[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y');
    RecordingFile third;
    EXPECT_EQ(third.open(path, RECORDING_HEADER), "in use: another recording holds it");
    ::close(release[1]);
    ::close(held[0]);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(third.open(path, RECORDING_HEADER), "") << "free again once the other process ended";
    EXPECT_EQ(fileContents(path), HEADER + ROW + ROW);
}

// Asked only before rows are added to an earlier recording; a no leaves the
// file as it was, its incomplete last line included.
TEST_F(RecordingFileTest, ContinuingAnEarlierRecordingIsAskedFirst) {
    struct Case {
        const char* name;
        std::string before;  // empty: no file
        bool asked;
    };
    const Case cases[] = {
        {"a new file", "", false},
        {"an earlier recording", HEADER + ROW, true},
        {"its header only", HEADER, true},
        {"one begun on Windows", std::string(RECORDING_HEADER) + "\r\n", true},
        {"one cut short", HEADER + ROW + "2026-12", true},
        {"a foreign file", "a,b\n", false},
    };
    for (const Case& c : cases) {
        for (const bool agree : {false, true}) {
            const std::string path = folder + "/asked.csv";
            std::remove(path.c_str());
            if (!c.before.empty()) write("asked.csv", c.before);
            int asked = 0;
            RecordingFile file;
            testing::internal::CaptureStderr();
            const std::string failure = file.open(path, RECORDING_HEADER, [&] {
                ++asked;
                return agree;
            });
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
            if (c.asked && !agree) {
                EXPECT_EQ(failure, "") << c.name;
                EXPECT_FALSE(file.isOpen()) << c.name;
                EXPECT_EQ(fileContents(path), c.before) << c.name << ": declined, yet changed";
                RecordingFile again;
                EXPECT_EQ(again.open(path, RECORDING_HEADER), "") << c.name << ": declined, yet still held";
            } else if (c.before != "a,b\n") {
                EXPECT_TRUE(file.isOpen()) << c.name;
            }
        }
    }
}

TEST_F(RecordingFileTest, AFileThatCannotTakeARecordingIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::string foreign = write("foreign.csv", "a,b,c\n1,2,3\n");
    const std::string plain = write("plain.txt", "text");
    // What a rotation by copy and truncate leaves when a row came in between.
    const std::string headerless = write("headerless.csv", ROW + ROW);
    std::vector<Case> cases = {
        {"a foreign CSV file", foreign, "not a recording"},
        {"a recording that lost its header", headerless, "lost its header line (time,raw,volts,state)"},
        {"a foreign file whose first line ends like a row", write("like.csv", "2026-12-16,512,1.802,ok\n"),
         "not a recording"},
        {"a header cut short", write("almost.csv", "time,raw,volts,stat\n"), "not a recording"},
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
        const std::string reason = file.open(c.path, RECORDING_HEADER);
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

// Another program (a rotation by copy and truncate) empties the file or cuts
// it short while the recording runs: the recording goes on at the new end,
// an emptied file with its header first, a cut-off line removed.
TEST_F(RecordingFileTest, AFileCutShortUnderTheRecordingGoesOnWholeFromItsNewEnd) {
    struct Case {
        const char* name;
        size_t cutTo;
        std::string expected;
    };
    const Case cases[] = {
        {"emptied", 0, HEADER + ROW},
        {"cut in a row", HEADER.size() + ROW.size() + 5, HEADER + ROW + ROW},
        {"cut after a row", HEADER.size() + ROW.size(), HEADER + ROW + ROW},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/rotated.csv";
        std::remove(path.c_str());
        RecordingFile file;
        ASSERT_EQ(file.open(path, RECORDING_HEADER), "") << c.name;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(file.append(ROW), "") << c.name;
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.cutTo)), 0) << c.name;
        EXPECT_EQ(file.append(ROW), "") << c.name;
        EXPECT_EQ(fileContents(path), c.expected) << c.name;
        EXPECT_EQ(file.append(ROW), "") << c.name;
        EXPECT_EQ(fileContents(path), c.expected + ROW) << c.name << ": the next row goes on as usual";
    }
}

// A recording of a quantity: its own header at the start of a new file and
// again in one emptied under it, and an earlier recording of the same
// quantity continued, whatever its line end and however its column is quoted.
TEST_F(RecordingFileTest, ARecordingOfAQuantityBeginsWithItsHeaderAndContinuesOneOfTheSame) {
    struct Case {
        const char* name;
        std::string header;   // as the recording is opened with it
        std::string earlier;  // empty: no file yet
        std::string kept;     // what of it stays before the new row
    };
    const std::string level = "time,raw,volts,state,Füllstand [cm]";
    const std::string quoted = "time,raw,volts,state,\"Pegel, \"\"roh\"\"\"";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok,55.09\n";
    const Case cases[] = {
        {"a new file", level, "", level + "\n"},
        {"the same quantity", level, level + "\n" + row, level + "\n" + row},
        {"begun on Windows", level, level + "\r\n" + row, level + "\r\n" + row},
        {"a quoted column", quoted, quoted + "\n" + row, quoted + "\n" + row},
        {"its last line cut short", level, level + "\n" + row + "2026-12-16T09:3", level + "\n" + row},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/quantity.csv";
        std::remove(path.c_str());
        if (!c.earlier.empty()) write("quantity.csv", c.earlier);
        RecordingFile file;
        testing::internal::CaptureStderr();
        ASSERT_EQ(file.open(path, c.header), "") << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(file.append(row), "") << c.name;
        EXPECT_EQ(fileContents(path), c.kept + row) << c.name;
        // Emptied under the recording: its own header again, not the one without a quantity.
        ASSERT_EQ(truncate(path.c_str(), 0), 0) << c.name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.append(row), "") << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(fileContents(path), c.header + "\n" + row) << c.name;
    }
}

// The rows of one quantity would not fit the columns of another, nor those of
// a recording without one: such a file is refused, both headers named, and
// not touched.
TEST_F(RecordingFileTest, ARecordingWithOtherColumnsIsRefusedNamingBothHeadersAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::string contents;
        std::string header;  // the recording's
        std::string reason;
    };
    const std::string plain = RECORDING_HEADER;
    const std::string level = "time,raw,volts,state,Füllstand [cm]";
    const std::string row = "2026-12-16T09:30:01.123+01:00,512,1.802,ok";
    const Case cases[] = {
        {"none in the file, one now", plain + "\n" + row + "\n", level,
         "a recording with the columns \"time,raw,volts,state\", not \"time,raw,volts,state,Füllstand [cm]\""},
        {"one in the file, none now", level + "\n" + row + ",55.09\n", plain,
         "a recording with the columns \"time,raw,volts,state,Füllstand [cm]\", not \"time,raw,volts,state\""},
        {"another unit", level + "\n", "time,raw,volts,state,Füllstand [mm]",
         "a recording with the columns \"time,raw,volts,state,Füllstand [cm]\", not "
         "\"time,raw,volts,state,Füllstand [mm]\""},
        {"another name, quoted, begun on Windows", "time,raw,volts,state,\"Pegel, roh\"\r\n" + row + ",55.09\r\n",
         level,
         "a recording with the columns \"time,raw,volts,state,\"Pegel, roh\"\", not "
         "\"time,raw,volts,state,Füllstand [cm]\""},
        {"a column without its unit", "time,raw,volts,state,Füllstand\n", level,
         "a recording with the columns \"time,raw,volts,state,Füllstand\", not "
         "\"time,raw,volts,state,Füllstand [cm]\""},
        {"one that lost its header", row + ",55.09\n" + row + ",55.09\n", level,
         "a recording that lost its header line (time,raw,volts,state,Füllstand [cm]), as a rotation by copy and "
         "truncate leaves it: put that line at its start, or move the file away"},
        {"no recording at all", "Pegel;cm\n", level,
         "not a recording of this program (its first line is not time,raw,volts,state)"},
        {"a header without its line end", level, level,
         "not a recording of this program (its first line is not time,raw,volts,state)"},
    };
    for (const Case& c : cases) {
        const std::string path = write("other.csv", c.contents);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        int asked = 0;
        RecordingFile file;
        EXPECT_EQ(file.open(path, c.header,
                            [&] {
                                ++asked;
                                return true;
                            }),
                  c.reason)
            << c.name;
        EXPECT_FALSE(file.isOpen()) << c.name;
        EXPECT_EQ(asked, 0) << c.name << ": asked to continue a file that is refused";
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(fileContents(path), c.contents) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        RecordingFile again;
        EXPECT_EQ(again.open(path, c.header), c.reason) << c.name << ": refused, yet still held";
    }
}

// In a child process whose file size limit falls in the middle of a row: the
// short write is noticed, the partial row cut off and the file closed, and
// the process lives on.
TEST_F(RecordingFileTest, ARowThatDoesNotFitIsCutOffAndTheRecordingEnds) {
    const std::string path = folder + "/limited.csv";
    const size_t limit = HEADER.size() + 3 * ROW.size() + ROW.size() / 2;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action, which would end the process, until the program's own setting.
        signal(SIGXFSZ, SIG_DFL);
        letWritesBeyondTheSizeLimitFail();
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        RecordingFile file;
        if (!file.open(path, RECORDING_HEADER).empty()) _exit(10);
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
        EXPECT_EQ(file.open(path, RECORDING_HEADER), "not a regular file") << path;
        EXPECT_FALSE(file.isOpen()) << path;
    }
}

}  // namespace
