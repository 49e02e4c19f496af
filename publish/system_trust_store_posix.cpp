#include "system_trust_store.h"

// OpenSSL's default paths are the system's trust store here.
std::string systemTrustStoreFile() {
    return {};
}
