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

} // namespace

std::string clean(std::string_view text, std::string_view separators) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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

} // namespace sabora
