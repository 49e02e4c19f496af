// pegelblick-logger.exe under Windows: the program beside the simulated
// libusb0.dll, its board driven through the file SIM_BOARD_FILE names, its
// standard output on a pipe. Rows get CR LF line ends in files and on
// standard output alike, and each reaches the system whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "csv_reader.h"
#include "module_folder.h"
#include "poll_until.h"

namespace {

const CsvRecord HEADER{"time", "raw", "volts", "state"};

// The logger with the given arguments; its standard output is read by a thread.
class Logger {
public:
    Logger(const std::string& folder, const std::string& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command = "\"" + folder + "\\pegelblick-logger.exe\" " + arguments;
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                                  &process_) != FALSE;
        CloseHandle(writeEnd);
        reader_ = std::thread([this, readEnd] {
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                output_.append(buffer, n);
            }
            CloseHandle(readEnd);
        });
    }
    ~Logger() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        if (reader_.joinable()) reader_.join();
    }

    bool started() const { return started_; }
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // Ends it as the task manager does: whatever it wrote must be whole lines.
    // (wine's GenerateConsoleCtrlEvent fails here with an invalid handle, so
    // Ctrl+Break cannot be sent from a test.)
    bool kill() {
        return TerminateProcess(process_.hProcess, 1) && WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

class LoggerWindowsTest : public ::testing::Test {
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
    // every row a reading of 512.
    static void expectRows(const std::string& text, const char* what) {
        const CsvText csv = parseCsv(text);
        EXPECT_TRUE(csv.wellFormed) << what;
        EXPECT_TRUE(csv.endsWithLineEnd) << what;
        ASSERT_GE(csv.records.size(), 6u) << what << ": " << text;
        EXPECT_EQ(csv.records[0], HEADER) << what;
        for (size_t i = 1; i < csv.records.size(); ++i) {
            ASSERT_EQ(csv.records[i].size(), 4u) << what << " row " << i;
            EXPECT_EQ(CsvRecord(csv.records[i].begin() + 1, csv.records[i].end()), CsvRecord({"512", "1.802", "ok"}))
                << what << " row " << i;
        }
        for (const std::string& end : csv.lineEnds) EXPECT_EQ(end, "\r\n") << what;
    }

    std::string folder, path, boardFile;
};

TEST_F(LoggerWindowsTest, RowsGoToStandardOutputWithCrLf) {
    Logger logger(folder, "");
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(pollUntil([&] { return parseCsv(logger.output()).records.size() >= 6; }, 20000)) << logger.output();
    ASSERT_TRUE(logger.kill());
    expectRows(logger.output(), "standard output");
}

TEST_F(LoggerWindowsTest, RowsGoIntoTheFileWithCrLf) {
    Logger logger(folder, "--record \"" + path + "\"");
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(pollUntil([&] { return parseCsv(fileContents(path)).records.size() >= 6; }, 20000))
        << fileContents(path);
    ASSERT_TRUE(logger.kill());
    EXPECT_EQ(logger.output(), "") << "the rows go into the file only";
    expectRows(fileContents(path), "the file");
}

}  // namespace
