// The longest gap between the logger's rows while its file is rotated again
// and again: each round moves the file away and sends SIGHUP, as logrotate's
// `create` with a postrotate signal does. The logger samples the simulated
// board (on the library path) into a folder on a real disk, so that flushing
// the old file to it costs what it costs.
// Usage: logger_reopen_bench LOGGER FOLDER [ROUNDS]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "csv_reader.h"
#include "poll_until.h"

namespace {

// Milliseconds since midnight of a row's time, "2026-12-16T09:30:01.123+01:00".
long long millisecondsOfDay(const std::string& time) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(time.c_str(), "%*4d-%*2d-%*2dT%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return -1;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

size_t rowsIn(const std::string& path) {
    const size_t records = parseCsv(fileContents(path)).records.size();
    return records > 0 ? records - 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOGGER FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2], path = folder + "/reopen.csv";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 50;
    std::remove(path.c_str());
    ChildProgram logger(ChildLaunch{{argv[1], "--record", path}, {}, 0, {}});
    if (!pollUntil([&] { return rowsIn(path) >= 5; }, 10000)) {
        std::fprintf(stderr, "the logger wrote no rows: %s\n", logger.errors().c_str());
        return 1;
    }
    std::vector<std::string> files;
    for (int i = 0; i < rounds; ++i) {
        files.push_back(path + "." + std::to_string(i));
        std::rename(path.c_str(), files.back().c_str());
        logger.signal(SIGHUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    files.push_back(path);
    logger.signal(SIGTERM);
    if (logger.waitWithin(std::chrono::seconds(10)) != 0) {
        std::fprintf(stderr, "the logger did not end well: %s\n", logger.errors().c_str());
        return 1;
    }
    std::vector<long long> times;
    for (const std::string& file : files) {
        const CsvText csv = parseCsv(fileContents(file));
        for (size_t i = 1; i < csv.records.size(); ++i) times.push_back(millisecondsOfDay(csv.records[i][0]));
        std::remove(file.c_str());
    }
    std::vector<long long> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    if (gaps.empty()) return 1;
    std::sort(gaps.begin(), gaps.end());
    const long long longest = gaps.back();
    std::printf(
        "%d reopens, %zu rows: gap between rows median %lld ms, 99th percentile %lld ms, longest %lld ms "
        "(goal: at most one tick beyond 100 ms, 200 ms)\n",
        rounds, times.size(), gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], longest);
    return longest <= 200 ? 0 : 1;
}
