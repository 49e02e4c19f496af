// pegelblick-logger.exe under Windows: the program beside the simulated
// libusb0.dll, its board driven through the file SIM_BOARD_FILE names, its
// standard output on a pipe. Rows get CR LF line ends in files and on
// standard output alike, and each reaches the system whole. Its --metrics
// page comes over Windows sockets, and its port is its own.

// Before anything that brings windows.h, which would take the older sockets.
#include <winsock2.h>
// clang-format off
#include <gtest/gtest.h>
#include <windows.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_program_msw.h"
#include "csv_reader.h"
#include "module_folder.h"
#include "poll_until.h"

namespace {

const CsvRecord HEADER{"time", "raw", "volts", "state"};
const CsvRecord READING{"512", "1.802", "ok"};

// The logger with the given arguments, started from its folder.
class Logger {
public:
    Logger(const std::string& folder, std::vector<std::string> arguments)
        : child_({withLogger(folder, std::move(arguments)), folder}) {}

    bool started() const { return child_.started(); }
    std::string output() const { return child_.output(); }
    std::string errors() const { return child_.errors(); }
    // Ends it as the task manager does: whatever it wrote must be whole lines.
    // (wine's GenerateConsoleCtrlEvent fails here with an invalid handle, so
    // Ctrl+Break cannot be sent from a test.)
    bool kill() { return child_.kill(); }
    // Its exit code once it has ended within `patience`, else -1.
    int exitCodeWithin(std::chrono::milliseconds patience) { return child_.waitWithin(patience).value_or(-1); }

private:
    static std::vector<std::string> withLogger(const std::string& folder, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), folder + "\\pegelblick-logger.exe");
        return arguments;
    }

    ChildProgram child_;
};

class LoggerMswTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = moduleFolder(nullptr);
        path = folder + "\\logger.csv";
        boardFile = folder + "\\logger-board.txt";
        std::remove(path.c_str());
        std::ofstream(boardFile) << "1 512\n";
        SetEnvironmentVariableA("SIM_BOARD_FILE", boardFile.c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        std::remove(boardFile.c_str());
    }

    // The text checked whole: the header first, CR LF after every line, and
    // every row a reading of 512 (its fields after the time).
    static void expectRows(const std::string& text, const char* what, const CsvRecord& header = HEADER,
                           const CsvRecord& reading = READING) {
        const CsvText csv = parseCsv(text);
        EXPECT_TRUE(csv.wellFormed) << what;
        EXPECT_TRUE(csv.endsWithLineEnd) << what;
        ASSERT_GE(csv.records.size(), 6u) << what << ": " << text;
        EXPECT_EQ(csv.records[0], header) << what;
        for (size_t i = 1; i < csv.records.size(); ++i) {
            ASSERT_EQ(csv.records[i].size(), header.size()) << what << " row " << i;
            EXPECT_EQ(CsvRecord(csv.records[i].begin() + 1, csv.records[i].end()), reading) << what << " row " << i;
        }
        for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\r\n") << what;
    }

    std::string folder, path, boardFile;
};

TEST_F(LoggerMswTest, RowsGoToStandardOutputWithCrLf) {
    Logger logger(folder, {});
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(pollUntil([&] { return parseCsv(logger.output()).records.size() >= 6; }, 20000))
        << logger.output() << logger.errors();
    ASSERT_TRUE(logger.kill());
    expectRows(logger.output(), "standard output");
}

TEST_F(LoggerMswTest, RowsGoIntoTheFileWithCrLf) {
    Logger logger(folder, {"--record", path});
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(pollUntil([&] { return parseCsv(fileContents(path)).records.size() >= 6; }, 20000))
        << fileContents(path) << logger.errors();
    ASSERT_TRUE(logger.kill());
    EXPECT_EQ(logger.output(), "") << "the rows go into the file only";
    expectRows(fileContents(path), "the file");
}

// A quantity whose name is not ASCII, as Windows hands the command line over
// in UTF-16: its column after the state, its value in every row. 512 is
// 1.802 V: 50.05 cm, with the two decimals that show one step of the converter.
TEST_F(LoggerMswTest, WithAQuantityEveryRowCarriesItsValue) {
    Logger logger(folder, {"--quantity=F\xC3\xBCllstand", "--unit=cm", "--calibration=0:0,3.6:100"});
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(pollUntil([&] { return parseCsv(logger.output()).records.size() >= 6; }, 20000))
        << logger.output() << logger.errors();
    ASSERT_TRUE(logger.kill());
    CsvRecord header = HEADER, reading = READING;
    header.push_back("F\xC3\xBCllstand [cm]");
    reading.push_back("50.05");
    expectRows(logger.output(), "standard output", header, reading);
}

// A quantity file with a fault, with CR LF line ends as Notepad writes them
// and a name that is not ASCII either: the one line names its file and line,
// and the logger ends before any row.
TEST_F(LoggerMswTest, AFaultInTheQuantityFileEndsTheLoggerWithItsFileAndLine) {
    const std::string file = folder + "\\F\xC3\xBCllstand.quantity";
    std::ofstream(std::filesystem::u8path(file), std::ios::binary)
        << "# tank 2\r\nname=F\xC3\xBCllstand\r\ncolour=red\r\n";
    Logger logger(folder, {"--quantity-file=" + file, "--record", path});
    ASSERT_TRUE(logger.started());
    EXPECT_EQ(logger.exitCodeWithin(std::chrono::seconds(20)), 2);
    EXPECT_EQ(logger.errors(), "pegelblick: " + file + ":3: unknown setting \"colour\"\r\n");
    EXPECT_EQ(logger.output(), "");
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file was made";
    std::filesystem::remove(std::filesystem::u8path(file));
}

// A TCP port on 127.0.0.1 that nothing listens on now.
int freePort() {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    return ntohs(address.sin_port);
}

// The whole answer to an HTTP/1.0 GET of `path` on 127.0.0.1:port; empty when none came.
std::string httpGet(int port, const std::string& path) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char buffer[4096];
        for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    }
    closesocket(s);
    return answer;
}

TEST_F(LoggerMswTest, MetricsAreServedOverWindowsSocketsAndTheirPortIsTheLoggersOwn) {
    if (!PEGELBLICK_METRICS_SERVER) GTEST_SKIP() << "this build has no HTTP server library";
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const int port = freePort();
    const std::string address = "--metrics=127.0.0.1:" + std::to_string(port);
    Logger logger(folder, {address});
    ASSERT_TRUE(logger.started());
    std::string page;
    ASSERT_TRUE(pollUntil(
        [&] {
            page = httpGet(port, "/metrics");
            return page.find("\npegelblick_input_raw 512\n") != std::string::npos;
        },
        20000))
        << page << logger.errors();
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\npegelblick_up 1\n"), std::string::npos) << page;
    EXPECT_EQ(httpGet(port, "/nothing").rfind("HTTP/1.1 404 ", 0), 0u);

    // Windows would let a second program bind the port, unless the first holds it alone
    // (under wine Linux refuses it anyway).
    Logger second(folder, {address});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exitCodeWithin(std::chrono::seconds(20)), 2);
    EXPECT_NE(httpGet(port, "/metrics").find("\npegelblick_up 1\n"), std::string::npos) << "the first one goes on";
    ASSERT_TRUE(logger.kill());
    WSACleanup();
}

}  // namespace
