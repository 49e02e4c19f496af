// The spreadsheet export on a disk that fills up, as the program meets it
// through a file size limit; Linux only.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "history_test_support.h"
#include "recording_file.h"
#include "temporary_folder.h"
#include "xlsx_export.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// In a child process: the export with at most 64 KiB a file, as the program
// meets a full disk. Ends with 0 when the export said why it failed.
void exportWithTheDiskFull(const HistoryStore& store, const std::string& path) {
    letWritesBeyondTheSizeLimitFail();
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string reason = exportXlsx(store, path);
    std::fprintf(stderr, "reason: %s\n", reason.c_str());
    std::exit(reason.empty() ? 1 : 0);
}

// A disk that fills up while the workbook is written (a file size limit, as
// the program meets it): the reason comes back, the file that was there
// stays as it was, and no temporary file is left.
TEST(XlsxExportTest, AFullDiskLeavesTheEarlierFileAsItWas) {
    TemporaryFolder folder("history-xlsx");
    const std::string path = folder.path() + "/Verlauf.xlsx";
    std::ofstream(path) << "the earlier export";
    HistoryStore store;
    for (int i = 0; i < 200000; ++i) ASSERT_TRUE(store.append({at(i * 100), ReadingState::ok, i * 7919 % 1024}));
    EXPECT_EXIT(exportWithTheDiskFull(store, path), testing::ExitedWithCode(0), "reason: .+");
    std::ifstream earlier(path);
    std::string content;
    std::getline(earlier, content);
    EXPECT_EQ(content, "the earlier export");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Verlauf.xlsx"});
}

}  // namespace
