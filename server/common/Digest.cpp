/*
 * Hashes a string without a key into 32 bytes, written as 64 hex digits, so equal secrets give
 * equal text to look up.
 */
#include "server/common/Digest.h"

#include <sodium.h>

namespace sabora::server {

std::string hexDigest(std::string_view secret) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

} // namespace sabora::server
