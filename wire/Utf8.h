#pragma once
// The one UTF-8 decoder of the tree, with one rule for bad bytes: a byte that does not start a
// well-formed sequence (a stray continuation byte, a lead byte that no sequence starts with, a
// sequence cut short, an overlong form, a surrogate, a value past U+10FFFF) reads as one
// U+FFFD, and decoding goes on at the next byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace sabora {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length; // bytes taken, at least 1
    bool wellFormed;    // false: a bad byte, read as U+FFFD
};

// The character that starts at text[at]; at must be below text.size().
DecodedCharacter decodeUtf8At(std::string_view text, std::size_t at);

std::u32string decodeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// Calls visit(codePoint) for every character of the text, in order.
template <class Visit> void forEachCodePoint(std::string_view text, Visit&& visit) {
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCharacter c = decodeUtf8At(text, at);
        visit(c.codePoint);
        at += c.length;
    }
}

} // namespace sabora
