// OpenSSL built for Windows does not read the system's certificate store: the
// roots in it are written once per run into a PEM file that OpenSSL reads.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system_trust_store.h"

namespace {

// Removed when the program ends; a crash leaves only public certificates behind.
std::wstring exportFolder;
std::wstring exportFile;

void removeExport() {
    if (!exportFile.empty()) DeleteFileW(exportFile.c_str());
    if (!exportFolder.empty()) RemoveDirectoryW(exportFolder.c_str());
}

// A PEM file can only say "trusted": a root that the system trusts for other
// purposes only (e-mail, code signing) must not become an anchor for servers.
bool trustedForServers(PCCERT_CONTEXT certificate) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(certificate, 0, nullptr, &size)) return false;
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.data());
    SetLastError(0);
    if (!CertGetEnhancedKeyUsage(certificate, 0, usage, &size)) return false;
    // No usage listed: good for every purpose when the lookup says "not
    // found", good for none otherwise.
    if (usage->cUsageIdentifier == 0) return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_SERVER_AUTH) == 0) return true;
    }
    return false;
}

std::string pemOf(PCCERT_CONTEXT certificate) {
    DWORD size = 0;
    if (!CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                              nullptr, &size)) {
        return {};
    }
    std::string text(size, '\0');
    if (!CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                              text.data(), &size)) {
        return {};
    }
    text.resize(std::strlen(text.c_str()));  // implementations differ on whether `size` counts the null
    return text;
}

std::string rootsAsPem() {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) return {};
    std::string pem;
    PCCERT_CONTEXT certificate = nullptr;
    while ((certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr) {
        if (certificate->dwCertEncodingType & X509_ASN_ENCODING && trustedForServers(certificate)) {
            pem += pemOf(certificate);
        }
    }
    CertCloseStore(store, 0);
    return pem;
}

// A new folder in the user's temporary folder: never one that was there before.
std::wstring newPrivateFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return {};
    const std::wstring stem = std::wstring(temp) + L"pegelblick-ca-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = stem + std::to_wstring(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool writeNewFile(const std::wstring& path, const std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                       written == content.size();
    return CloseHandle(file) && whole;
}

// OpenSSL opens file names as UTF-8.
std::string utf8Of(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

std::string exportRoots() {
    const std::string pem = rootsAsPem();
    if (pem.empty()) return {};
    exportFolder = newPrivateFolder();
    if (exportFolder.empty()) return {};
    exportFile = exportFolder + L"\\roots.pem";
    std::atexit(removeExport);
    if (!writeNewFile(exportFile, pem)) {
        removeExport();
        exportFile.clear();
        exportFolder.clear();
        return {};
    }
    return utf8Of(exportFile);
}

}  // namespace

std::string systemTrustStoreFile() {
    static const std::string path = exportRoots();
    return path;
}
