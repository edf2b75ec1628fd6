#pragma once
// Linking codes: random, single use, per teacher. The store keeps only their hashes.
#include <string>
#include <string_view>

namespace sabora::server {

std::string newLinkingCode();
// The stored form of a code as typed: blanks around it dropped, letters compared upper-case.
std::string linkingCodeHash(std::string_view typed);

} // namespace sabora::server
