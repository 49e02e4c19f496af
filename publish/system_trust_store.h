// Where TLS connections find the certificate authorities to trust when the
// user names no CA file. system_trust_store_posix.cpp and
// system_trust_store_msw.cpp are chosen by the build.
#pragma once

#include <string>

// A PEM file of the CAs the system trusts, for TLS when no CA file is given; empty: the TLS library's own default.
std::string systemTrustStoreFile();
