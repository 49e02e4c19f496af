// pegelblick-logger with an alarm command that hangs: the real 30 s pass
// while the rows go on without a gap, then the command is ended and one line
// says so. Slow by nature (label "slow"); it runs beside the other tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board_file.h"
#include "child_program.h"
#include "csv_reader.h"
#include "poll_until.h"
#include "temporary_folder.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;

// Milliseconds since midnight of a row's time, "2026-12-16T09:30:01.123+01:00".
long long millisecondsOfDay(const std::string& time) {
    int h = 0, m = 0, s = 0, ms = 0;
    // The starred fields are matched but not counted, so a full match gives 4; the offset after
    // the milliseconds is never looked at. 09:30:01.123 becomes ((9 * 60 + 30) * 60 + 1) * 1000 +
    // 123 = 34201123.
    if (std::sscanf(time.c_str(), "%*4d-%*2d-%*2dT%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return -1;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

bool alive(const std::string& pid) {
    const std::string stat = fileContents("/proc/" + pid + "/stat");
    // The process name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is sought; the state letter follows after a space. Z is a process that has ended but has not
    // been waited for, which counts as ended here, as does text without a ')'.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST(AlarmCommandProgram, ACommandThatHangsIsEndedAfterThirtySecondsWhileTheRowsGoOn) {
    TemporaryFolder temporary("alarm-command-program-test");
    ASSERT_FALSE(temporary.path().empty());
    const std::string folder = temporary.path(), path = folder + "/messung.csv", pid = folder + "/pid";
    const std::string hang = folder + "/hang";
    // The script leaves its own process id in the file, then sleeps far beyond the 30 s. The
    // temporary stream closes at the end of this statement; a script still open for writing could
    // not be started.
    std::ofstream(hang) << "#!/bin/sh\necho $$ >'" << pid << "'\nsleep 1000\n";
    chmod(hang.c_str(), 0755);
    BoardFile board(folder + "/board");
    board.plug("1 512");  // 1.802 V: beyond the limit at the first tick

    const auto start = std::chrono::steady_clock::now();
    ChildProgram program(
        board.launch(PEGELBLICK_LOGGER, {"--alarm-above=1", "--alarm-command=" + hang, "--record", path}));
    // The newline that echo writes last shows that the id is complete before it is read.
    ASSERT_TRUE(pollUntil([&] { return fileContents(pid).find('\n') != std::string::npos; }, 10000))
        << program.errors();
    const std::string command = linesOf(fileContents(pid)).at(0);
    const std::string ended = "pegelblick-logger: alarm command " + hang + " still running after 30 s: ended";
    ASSERT_TRUE(pollUntil([&] { return program.errors().find(ended) != std::string::npos; }, 45000))
        << program.errors();
    // The clock started before the launch, so this span also holds the program's start and the
    // wait for the first tick.
    const auto after = std::chrono::steady_clock::now() - start;
    EXPECT_GE(after, 29s) << "ended before its time";
    EXPECT_LE(after, 40s);
    // Polled, as the line may be read a moment before the process is gone.
    EXPECT_TRUE(pollUntil([&] { return !alive(command); }, 5000)) << "the command still runs";
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitWithin(5s), 0) << program.errors();

    // Comparing the whole output also shows that the lasting alarm is told only once.
    EXPECT_EQ(linesOf(program.errors()),
              (std::vector<std::string>{"Olimexino-Board gefunden !",
                                        "pegelblick-logger: alarm high: 1.802 V above 1.000 V", ended}));
    std::vector<CsvRecord> rows = parseCsv(fileContents(path)).records;
    ASSERT_GE(rows.size(), 250u) << "far fewer rows than 30 s at about ten a second give";
    long long longest = 0;
    // Row 0 is the header, so the first pair compared is rows 1 and 2.
    for (size_t i = 2; i < rows.size(); ++i)
        longest = std::max(longest, millisecondsOfDay(rows[i][0]) - millisecondsOfDay(rows[i - 1][0]));
    EXPECT_LT(longest, 300) << "a gap in the rows while the command ran";
}

}  // namespace
