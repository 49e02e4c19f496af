#include "system_trust_store.h"

// OpenSSL's own default is the system's store on Linux (Debian's
// ca-certificates), so there is nothing to hand over.
std::string systemTrustStoreFile() {
    return {};
}
