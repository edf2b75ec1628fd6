/*
 * Makes random linking codes and turns a typed code into the digest it is compared by. A code has
 * to go through linkingCodeHash both when it is stored and when it is looked up, or the digests
 * differ.
 */
#include "server/accounts/Codes.h"

#include "server/common/Digest.h"

#include <sodium.h>

namespace sabora::server {

std::string newLinkingCode() {
    // No 0/O or 1/I, so a code read off paper is typed right.
    constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Ten picks out of 32 characters give 50 random bits.
    std::string code;
    for (int i = 0; i < 10; ++i)
        code.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
    return code;
}

std::string linkingCodeHash(std::string_view typed) {
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t'))
        typed.remove_prefix(1);
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t' || typed.back() == '\r' ||
                              typed.back() == '\n'))
        typed.remove_suffix(1);
    // Blanks inside the code stay and change the digest: " ab 2\n" is hashed as "AB 2".
    std::string upper(typed);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return hexDigest(upper);
}

} // namespace sabora::server
