// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

class TemporaryFolder {
public:
    // A new folder /tmp/<prefix>-XXXXXX (on Windows in the user's folder for
    // temporary files); path() (UTF-8) is empty when none could be made.
    explicit TemporaryFolder(const std::string& prefix) {
#ifdef _WIN32
        wchar_t base[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, base);
        if (length == 0 || length > MAX_PATH) return;
        static unsigned serial = 0;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path folder =
                std::filesystem::path(base) /
                std::filesystem::u8path(prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                        std::to_string(serial++));
            if (CreateDirectoryW(folder.c_str(), nullptr)) path_ = folder.u8string();
        }
#else
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
#endif
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty() && !kept_) std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const {
        return path_;
    }

    // Leaves the folder in place, for a look at what a failed test left there.
    void keep() {
        kept_ = true;
    }

private:
    std::string path_;
    bool kept_ = false;
};
