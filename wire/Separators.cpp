#include "wire/Separators.h"

#include <algorithm>
#include <array>

namespace sabora {
namespace {

struct LookAlike {
    char ascii;
    std::string_view wide;
};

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

// Where the first separator is (the end when there is none).
std::string_view::iterator firstSeparator(std::string_view text, std::string_view separators) {
    return std::find_first_of(text.begin(), text.end(), separators.begin(), separators.end());
}

} // namespace

void appendClean(std::string& out, std::string_view text, std::string_view separators) {
    // Most texts hold no separator: copied whole.
    for (auto at = firstSeparator(text, separators); at != text.end();
         at = firstSeparator(text, separators)) {
        const auto cut = static_cast<std::size_t>(at - text.begin());
        out.append(text.substr(0, cut));
        const char c = *at;
        auto it = std::find_if(kLookAlikes.begin(), kLookAlikes.end(),
                               [c](const LookAlike& l) { return l.ascii == c; });
        out += it != kLookAlikes.end() ? it->wide : std::string_view("?");
        text.remove_prefix(cut + 1);
    }
    out.append(text);
}

std::string clean(std::string_view text, std::string_view separators) {
    std::string out;
    out.reserve(text.size());
    appendClean(out, text, separators);
    return out;
}

} // namespace sabora
