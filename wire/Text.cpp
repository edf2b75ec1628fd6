/*
 * Splits replies, reads typed integers, converts names and checks UTF-8 text. Typed digits pass
 * through asciiDigit, so integer parsing takes three digit families with one conversion. Counting
 * and validation step through the decoder of wire/Utf8.h, while splitting, trimming and name
 * conversion work on single bytes. That cannot cut a well-formed character as long as the byte
 * sought is ASCII.
 */
#include "wire/Text.h"

#include <algorithm>
#include <charconv>

#include "wire/Separators.h"
#include "wire/Utf8.h"

namespace sabora {

std::vector<std::string> splitReply(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            fields.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The tail after the last separator is a field even when empty: "a%" split on "%" gives "a"
    // and "", and an empty text gives one empty field.
    fields.emplace_back(text.substr(start));
    return fields;
}

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

// The result is a view into the caller's buffer and must not outlive it.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int32_t> parseInt32(std::string_view typed) {
    const std::string western = westernDigits(typed);
    // This view points into western, which has to stay alive until the parse ends.
    std::string_view text = trimBlanks(western);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars accepts a minus itself, so without this test "+-5" would read as -5.
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9'))
        return std::nullopt;
    std::int64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // In 64 bits the magnitude 2147483648 fits, so "-2147483648" passes the range test below;
    // anything past 64 bits has already failed in from_chars.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A typed zero gives the character '0', which is not 0, so 0 is free to mean "no digit". U+0663
// gives '3'.
char asciiDigit(char32_t c) {
    constexpr char32_t kArabicIndicZero = 0x0660;
    constexpr char32_t kEasternArabicIndicZero = 0x06F0;
    for (const char32_t zero : {char32_t{'0'}, kArabicIndicZero, kEasternArabicIndicZero})
        if (c >= zero && c <= zero + 9)
            return static_cast<char>('0' + (c - zero));
    return 0;
}

std::string westernDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCharacter c = decodeUtf8At(text, at);
        const char digit = c.wellFormed ? asciiDigit(c.codePoint) : 0;
        if (digit != 0)
            out += digit;
        else
            out.append(text.substr(at, c.length));
        at += c.length;
    }
    return out;
}

std::string replaceAll(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from)
            c = to;
    return text;
}

std::string toWireName(std::string_view display) {
    return replaceAll(std::string(display), ' ', '_');
}

std::string toDisplayName(std::string_view wire) {
    return replaceAll(std::string(wire), '_', ' ');
}

bool isWireName(std::string_view name) {
    if (name.empty() || name.size() > 100 || !isValidUtf8(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast keeps bytes of multi-byte characters, negative where char is signed, from
        // counting as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' ||
               kReplySeparators.find(c) != std::string_view::npos;
    });
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachCodePoint(utf8, [&](char32_t) { ++count; });
    return count;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // A run of ASCII is well formed byte by byte; every request's form is mostly that.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const DecodedCharacter c = decodeUtf8At(text, at);
        if (!c.wellFormed)
            return false;
        at += c.length;
    }
    return true;
}

} // namespace sabora
