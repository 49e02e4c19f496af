// The system's root certificates as the Windows programs hand them to
// OpenSSL. Under wine the store holds the roots of the machine it runs on.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system_trust_store.h"

namespace {

namespace fs = std::filesystem;

// The store's path is UTF-8, while a path built from a plain narrow string under Windows is read
// in the active code page, so every path string goes through here.
fs::path pathOf(const std::string& utf8) {
    return fs::u8path(utf8);
}

// Binary mode keeps carriage returns as they are in the file. A file that cannot be opened gives
// an empty string, which the callers' assertions then catch.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string BEGIN = "-----BEGIN CERTIFICATE-----";
const std::string END = "-----END CERTIFICATE-----";

// The PEM blocks of `text`, and whatever stands outside them.
struct PemBlocks {
    std::vector<std::string> blocks;
    std::string outside;
};

// Walks the text from marker to marker: "x", a block, then a line break gives one block and "x"
// plus the line break in `outside`. Both markers stay in the block.
PemBlocks splitPem(const std::string& text) {
    PemBlocks result;
    size_t at = 0;
    while (at < text.size()) {
        const size_t begin = text.find(BEGIN, at);
        const size_t end = begin == std::string::npos ? std::string::npos : text.find(END, begin);
        // True for no further BEGIN and also for a BEGIN without its END, so a truncated block
        // counts as outside text.
        if (end == std::string::npos) {
            result.outside += text.substr(at);
            break;
        }
        result.outside += text.substr(at, begin - at);
        result.blocks.push_back(text.substr(begin, end + END.size() - begin));
        at = end + END.size();
    }
    return result;
}

// Decodes in two calls, the first only to learn the size. An empty result means the block could
// not be decoded.
std::vector<BYTE> derOf(const std::string& block) {
    DWORD size = 0;
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr)) {
        return {};
    }
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr)) {
        return {};
    }
    der.resize(size);
    return der;
}

TEST(SystemTrustStore, IsOneFileInANewFolderOfItsOwnForTheWholeRun) {
    const std::string path = systemTrustStoreFile();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(systemTrustStoreFile(), path);

    const fs::path file = pathOf(path);
    ASSERT_TRUE(fs::is_regular_file(file)) << path;
    const fs::path folder = file.parent_path();
    // Canonical forms are compared because one folder can be spelled in several ways, for example
    // with a trailing separator.
    EXPECT_EQ(fs::canonical(folder.parent_path()), fs::canonical(fs::temp_directory_path())) << path;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    EXPECT_EQ(entries, std::vector<fs::path>{file});
}

TEST(SystemTrustStore, HoldsCertificatesOfTheSystemsRootStoreAndNothingElse) {
    const std::string path = systemTrustStoreFile();
    ASSERT_FALSE(path.empty());
    const PemBlocks pem = splitPem(contentOf(pathOf(path)));
    ASSERT_FALSE(pem.blocks.empty());
    // Only line breaks may stand between the blocks.
    EXPECT_EQ(pem.outside.find_first_not_of("\r\n"), std::string::npos) << pem.outside.substr(0, 200);

    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    ASSERT_NE(roots, nullptr);
    for (const std::string& block : pem.blocks) {
        const std::vector<BYTE> der = derOf(block);
        ASSERT_FALSE(der.empty()) << block;
        PCCERT_CONTEXT certificate =
            CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
        ASSERT_NE(certificate, nullptr) << block;
        // CERT_FIND_EXISTING looks for this exact certificate, not just one with the same subject.
        // A match is a context of its own that must be freed.
        PCCERT_CONTEXT inStore =
            CertFindCertificateInStore(roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr);
        EXPECT_NE(inStore, nullptr) << block;
        if (inStore) CertFreeCertificateContext(inStore);
        CertFreeCertificateContext(certificate);
    }
    CertCloseStore(roots, 0);
}

// The child notes the path in `note` and ends normally.
void exportAndExit(const fs::path& note) {
    // The temporary stream closes at the end of this statement, so the note is on disk before the
    // exit.
    std::ofstream(note, std::ios::binary) << systemTrustStoreFile();
    // std::exit runs static destructors and atexit handlers, which _exit would skip.
    std::exit(0);
}

// The file the child notes its path in: named by the parent, whose
// environment the child, a new run of this program, inherits.
fs::path noteFile() {
    const char* name = "PEGELBLICK_TRUST_STORE_TEST_NOTE";
    if (const char* note = std::getenv(name)) return fs::u8path(note);
    // The process id keeps runs at the same time from sharing a note.
    const fs::path note =
        fs::temp_directory_path() / ("pegelblick-trust-store-test-" + std::to_string(GetCurrentProcessId()));
    SetEnvironmentVariableA(name, note.u8string().c_str());
    return note;
}

TEST(SystemTrustStoreDeathTest, IsRemovedWhenTheProgramEnds) {
    // In this style the child runs the program again from its start and reaches noteFile() itself,
    // so it needs the inherited variable to find the parent's note.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path note = noteFile();
    EXPECT_EXIT(exportAndExit(note), testing::ExitedWithCode(0), "");
    const std::string path = contentOf(note);
    // Removed before the assertions, so a failure leaves no note behind.
    fs::remove(note);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(pathOf(path))) << path;
    EXPECT_FALSE(fs::exists(pathOf(path).parent_path())) << path;
}

}  // namespace
