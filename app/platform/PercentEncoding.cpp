/*
 * Encodes text byte by byte into one growing string, for addresses and form bodies alike; the two
 * differ only in how a blank is written.
 */
#include "app/platform/PercentEncoding.h"

namespace sabora {
namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, std::string_view text, bool blankAsPlus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && blankAsPlus) {
            out += '+';
        } else {
            out += '%';
            // The high four bits give the first digit, the low four the second: byte 0xC3 becomes
            // "%C3".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

} // namespace

std::string percentEncode(std::string_view text) {
    std::string out;
    appendEncoded(out, text, false);
    return out;
}

std::string encodeForm(const std::vector<FormField>& fields) {
    std::string out;
    for (const auto& field : fields) {
        // Each field writes at least "=", so out is empty only before the first one.
        if (!out.empty())
            out += '&';
        appendEncoded(out, field.name, true);
        out += '=';
        appendEncoded(out, field.value, true);
    }
    return out;
}

} // namespace sabora
