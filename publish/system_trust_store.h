// Where TLS finds the certificate authorities the system trusts when no CA
// file is given.
#pragma once

#include <string>

// A PEM file of the CAs the system trusts, for TLS when no CA file is given;
// empty: the TLS library's own default, which is the system's store.
std::string systemTrustStoreFile();
