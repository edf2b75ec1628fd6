#pragma once
// The stored form of a secret that is looked up, never read back (session tokens, linking
// codes): BLAKE2b-256 in hex. These secrets are long and random, so a fast hash suffices.
#include <string>
#include <string_view>

namespace sabora::server {

std::string hexDigest(std::string_view secret);

} // namespace sabora::server
