#pragma once
// The characters that cut replies and published values into fields, and the full-width
// look-alikes that stand in for them inside a field.
#include <array>
#include <string>
#include <string_view>

namespace sabora {

// Every character that some reply splits on.
inline constexpr std::string_view kReplySeparators = "%$@^`*/";

// Published values that join two texts, with no escaping.
inline constexpr char kAnnouncementDateSeparator = '%'; // announcement text % date
inline constexpr char kResourceLinkSeparator = '@';     // resource topic @ link
inline constexpr char kLocationAddressSeparator = '^';  // location name ^ address

// A separator and the full-width look-alike (U+FF05 for "%", ...) that stands for it in a field.
struct LookAlike {
    char ascii;
    std::string_view wide;
};

inline constexpr std::array<LookAlike, 8> kLookAlikes{{
    {'%', "\xEF\xBC\x85"}, // U+FF05
    {'$', "\xEF\xBC\x84"}, // U+FF04
    {'@', "\xEF\xBC\xA0"}, // U+FF20
    {'^', "\xEF\xBC\xBE"}, // U+FF3E
    {'`', "\xEF\xBD\x80"}, // U+FF40
    {'*', "\xEF\xBC\x8A"}, // U+FF0A
    {'/', "\xEF\xBC\x8F"}, // U+FF0F
    {'_', "\xEF\xBC\xBF"}, // U+FF3F
}};

// The text with every character of `separators` replaced by its full-width look-alike, so a
// stored "%" or "@" cannot split the reply field it is written into.
std::string clean(std::string_view text, std::string_view separators);
// The same, added to the end of out.
void appendClean(std::string& out, std::string_view text, std::string_view separators);

} // namespace sabora
