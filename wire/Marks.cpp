/*
 * Turns typed text into the stored form of a mark. Each code point goes to the integer or the
 * fraction digits, then the shape is checked, leading zeros are dropped and the range is compared
 * last, on strings.
 */
#include "wire/Marks.h"

#include <algorithm>

#include "wire/Text.h"
#include "wire/Utf8.h"

namespace sabora {
namespace {

constexpr char32_t kArabicDecimalSeparator = 0x066B;

// Needs whole without leading zeros, since a longer string counts as larger: "99" passes by its
// length, "100" only with an all-zero fraction.
bool withinHighest(const std::string& whole, const std::string& fraction) {
    const std::string highest = std::to_string(kHighestMark);
    if (whole.size() != highest.size())
        return whole.size() < highest.size();
    if (whole != highest)
        return whole < highest;
    return fraction.find_first_not_of('0') == std::string::npos;
}

} // namespace

std::optional<std::string> readMark(std::string_view typed) {
    const std::string_view text = trimBlanks(typed);
    if (text.empty())
        return std::string();
    std::string whole, fraction;
    bool point = false, bad = false;
    forEachCodePoint(text, [&](char32_t c) {
        if (bad)
            return;
        if (const char digit = asciiDigit(c)) {
            (point ? fraction : whole) += digit;
        } else if ((c == '.' || c == kArabicDecimalSeparator) && !point) {
            point = true;
        } else {
            bad = true;
        }
    });
    if (bad || whole.empty() || (point && fraction.empty()) ||
        fraction.size() > static_cast<std::size_t>(kMarkFractionDigits))
        return std::nullopt;
    // "007" becomes "7"; for "000" the search gives npos and the min keeps one zero.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    if (!withinHighest(whole, fraction))
        return std::nullopt;
    return point ? whole + "." + fraction : whole;
}

} // namespace sabora
