/*
 * Converts between UTF-8 bytes and code points. The lead byte fixes the sequence length,
 * continuation bytes add six bits each, and range checks come last. Every decoding failure yields
 * the same one-byte result, so a loop that advances by length always moves on.
 */
#include "wire/Utf8.h"

namespace sabora {
namespace {

// Continuation bytes after a lead byte; -1 for a byte no well-formed sequence starts with.
int continuationCount(unsigned char lead) {
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

constexpr DecodedCharacter kBadByte{kReplacementCharacter, 1, false};

} // namespace

DecodedCharacter decodeUtf8At(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int more = continuationCount(lead);
    if (more == 0)
        return {lead, 1, true};
    // Tested before the continuation bytes are read; at + more is the index of the last one.
    if (more < 0 || at + more >= text.size())
        return kBadByte;
    // Keeps the lead's payload bits, with mask 0x1F, 0x0F or 0x07. D9 A3 gives 0x19, then 0x19 <<
    // 6 | 0x23 = U+0663.
    char32_t c = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0) != 0x80)
            return kBadByte;
        c = (c << 6) | (byte & 0x3F);
    }
    // Indexed by the number of continuation bytes: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kBadByte;
    return {c, static_cast<std::size_t>(more) + 1, true};
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) { out.push_back(c); });
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so U+D800 comes out as EF BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace sabora
