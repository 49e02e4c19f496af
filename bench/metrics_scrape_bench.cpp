// Scrape latency of a running logger's /metrics at a steady rate, and whether
// its sampling keeps its pace meanwhile.
//
//   metrics_scrape_bench LOGGER [--seconds S] [--rate N]
//
// Starts two loggers on the board the environment gives them (run-benchmarks
// preloads the simulated one), each recording into a file of its own: one
// with --metrics on a free loopback port, scraped N times a second (default
// 10) for S seconds (default 60) over one kept-alive connection, as
// Prometheus scrapes; and one without, beside it, as the baseline under the
// same load of the machine. Prints the scrapes' latency (median, p99,
// maximum; goal: p99 under 5 ms) and, for both loggers, the gaps between
// rows (median, p99, maximum, and how many exceed 150 ms; goal: as the
// baseline). Exit status 1 when a logger or a scrape fails.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_ports.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends the child with SIGTERM; its exit status, or -1.
int end(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int connectTo(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
    close(s);
    return -1;
}

// One GET /metrics over the connection `s`: true once the whole answer, a
// 200 with its body, has come.
bool scrape(int s) {
    const char request[] = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\n\r\n";
    if (send(s, request, sizeof request - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request - 1)) return false;
    std::string answer;
    size_t headerEnd = std::string::npos, length = 0;
    char buffer[8192];
    while (headerEnd == std::string::npos || answer.size() < headerEnd + 4 + length) {
        const ssize_t n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        answer.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = answer.find("\r\n\r\n")) != std::string::npos) {
            const size_t field = answer.find("Content-Length: ");
            if (field == std::string::npos || field > headerEnd) return false;
            length = std::strtoul(answer.c_str() + field + 16, nullptr, 10);
        }
    }
    return answer.rfind("HTTP/1.1 200 ", 0) == 0;
}

// Milliseconds between the rows of a recording ("2026-12-16T09:30:01.123+01:00,...").
std::vector<double> rowGaps(const std::string& file) {
    std::ifstream in(file);
    std::vector<double> gaps;
    long long previous = -1;
    for (std::string line; std::getline(in, line);) {
        int h = 0, m = 0, s = 0, ms = 0;
        if (std::sscanf(line.c_str(), "%*4d-%*2d-%*2dT%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) continue;
        const long long now = ((h * 60LL + m) * 60 + s) * 1000 + ms;
        if (previous >= 0) gaps.push_back(static_cast<double>((now - previous + 86400000LL) % 86400000LL));
        previous = now;
    }
    return gaps;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void printGaps(const char* label, const std::vector<double>& gaps) {
    const auto over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 150; });
    std::printf("%-34s %6zu rows  gaps: median %5.0f ms  p99 %5.0f ms  max %5.0f ms  over 150 ms: %ld\n", label,
                gaps.size() + 1, percentile(gaps, 0.5), percentile(gaps, 0.99), percentile(gaps, 1.0),
                static_cast<long>(over));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOGGER [--seconds S] [--rate N]\n", argv[0]);
        return 2;
    }
    const std::string logger = argv[1];
    int seconds = 60, rate = 10;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--rate") == 0) rate = std::max(1, std::atoi(argv[i + 1]));
    }
    char folderPattern[] = "/tmp/metrics-scrape-bench-XXXXXX";
    if (!mkdtemp(folderPattern)) return 1;
    const std::string folder = folderPattern;
    const std::string scraped = folder + "/scraped.csv", baseline = folder + "/baseline.csv";

    const int port = freeLoopbackPorts(1).at(0);
    const pid_t served = spawn({logger, "--metrics=127.0.0.1:" + std::to_string(port), "--record=" + scraped});
    const pid_t alone = spawn({logger, "--record=" + baseline});
    int connection = -1;
    for (int i = 0; i < 200 && connection < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection = connectTo(port);
    }
    bool failed = served < 0 || alone < 0 || connection < 0;
    std::vector<double> latencies;
    int reconnects = 0;
    if (!failed) {
        const auto period = std::chrono::microseconds(1000000 / rate);
        const auto start = Clock::now();
        for (long i = 0; i < static_cast<long>(seconds) * rate && !failed; ++i) {
            std::this_thread::sleep_until(start + i * period);
            const auto before = Clock::now();
            bool done = scrape(connection);
            if (!done) {
                // Closed by the server between two scrapes: as a client would, once more on a new one.
                close(connection);
                ++reconnects;
                connection = connectTo(port);
                done = connection >= 0 && scrape(connection);
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            failed = !done;
        }
    }
    if (connection >= 0) close(connection);
    const int servedStatus = served > 0 ? end(served) : -1;
    const int aloneStatus = alone > 0 ? end(alone) : -1;
    failed = failed || servedStatus != 0 || aloneStatus != 0;

    std::printf("%d scrapes a second for %d s, one kept-alive connection (%d reconnects)\n", rate, seconds, reconnects);
    std::printf("%-34s %6zu       latency: median %5.2f ms  p99 %5.2f ms  max %5.2f ms  (goal: p99 under 5 ms)\n",
                "scrapes", latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    printGaps("logger scraped", rowGaps(scraped));
    printGaps("logger without --metrics beside it", rowGaps(baseline));
    std::remove(scraped.c_str());
    std::remove(baseline.c_str());
    rmdir(folder.c_str());
    if (failed)
        std::fprintf(stderr, "failed: a logger ended with %d and %d, or a scrape failed\n", servedStatus, aloneStatus);
    return failed ? 1 : 0;
}
