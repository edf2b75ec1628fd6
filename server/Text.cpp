/*
 * Reads and checks text byte by byte, keeping no state between calls. The password rule rests on
 * the character count and the integer parser, and the wire name check on the UTF-8 decoder.
 * Converting a display name checks nothing, so its result can still fail the wire name check.
 */
#include "server/Text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace sabora::server {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct LookAlike {
    char ascii;
    std::string_view wide;
};

// A separator that is not listed here becomes "?" in clean.
constexpr std::array<LookAlike, 8> kLookAlikes{{
    {'%', "\xEF\xBC\x85"}, // U+FF05
    {'$', "\xEF\xBC\x84"}, // U+FF04
    {'@', "\xEF\xBC\xA0"}, // U+FF20
    {'^', "\xEF\xBC\xBE"}, // U+FF3E
    {'`', "\xEF\xBD\x80"}, // U+FF40
    {'*', "\xEF\xBC\x8A"}, // U+FF0A
    {'/', "\xEF\xBC\x8F"}, // U+FF0F
    {'_', "\xEF\xBC\xBF"}, // U+FF3F
}};

} // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes "-" but not "+", so the plus is dropped by hand; the digit check then
        // keeps "+-5" from passing as -5.
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text and 2147483648 fail through ec, "12a" through end stopping early.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string clean(std::string_view text, std::string_view separators) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Matching is by byte, so separators must be ASCII: a multi-byte one would be replaced
        // piecemeal.
        if (separators.find(c) == std::string_view::npos) {
            out.push_back(c);
            continue;
        }
        auto it = std::find_if(kLookAlikes.begin(), kLookAlikes.end(),
                               [c](const LookAlike& l) { return l.ascii == c; });
        out += it != kLookAlikes.end() ? it->wide : std::string_view("?");
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the sequence's last byte; a lone C3 at the end gives 1 >= 1 and is refused.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        // Refuses overlong forms, such as C0 AF, which decodes to 0x2F, below 0x80, and would hide
        // a "/".
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Continuation bytes are skipped, so C3 A9 counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool passwordAcceptable(std::string_view password) {
    if (characterCount(password) < 6)
        return false;
    if (std::none_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Blanks and a sign are allowed by parseInt32, so "+12345" is refused like "123456".
    return !parseInt32(password).has_value();
}

std::string toWireName(std::string_view displayName) {
    std::string out(displayName);
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

bool isWireName(std::string_view name) {
    // The limit is 100 bytes, not characters.
    if (name.empty() || name.size() > 100 || !isValidUtf8(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, a signed char would put bytes from 0x80 up below 0x20 and refuse
        // accented names.
        return static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == '%' || c == '$' ||
               c == '@' || c == '^' || c == '`' || c == '*' || c == '/' || c == 0x7F;
    });
}

} // namespace sabora::server
