/*
 * Decodes percent escapes in one left-to-right pass and writes single escapes. A malformed or
 * refused escape discards the whole result, so callers never see partly decoded text.
 */
#include "wire/Percent.h"

namespace sabora {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> percentDecode(std::string_view text, Plus plus,
                                         std::string_view refused) {
    // Decoded text is never longer than the text: written in place, then cut to its length
    // (every request's form goes through here).
    std::string out(text.size(), '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%') {
            out[n++] = c == '+' && plus == Plus::Blank ? ' ' : c;
            continue;
        }
        // Both digits must lie inside the text: at i = 0, "%41" has size 3 and passes, "%4" fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        // Applies to escapes alone; the same byte written literally was copied above.
        if (refused.find(decoded) != std::string_view::npos)
            return std::nullopt;
        out[n++] = decoded;
        // The loop's own ++i adds the third step. Output is not scanned again, so "%2541" gives
        // "%41".
        i += 2;
    }
    out.resize(n);
    return out;
}

void appendPercentEscape(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

} // namespace sabora
