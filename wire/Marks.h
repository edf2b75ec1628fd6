#pragma once
// What counts as a mark, read alike by the grade-entry screen and the server that stores it.
//
// A mark is a non-negative number of at most kHighestMark, in decimal digits: ASCII, Arabic-Indic
// (U+0660 to U+0669) or Eastern Arabic-Indic (U+06F0 to U+06F9), since phones type all three.
// It may carry one decimal point ("." or the Arabic decimal separator U+066B) followed by one or
// two digits, as half marks are given (9.5). Blanks around it are dropped. A blank text is no
// mark at all: it clears the stored one. Signs, exponents, grouping and anything else are not
// marks.
#include <optional>
#include <string>
#include <string_view>

namespace sabora {

inline constexpr int kHighestMark = 100;
inline constexpr int kMarkFractionDigits = 2;

// The stored form of a typed mark: ASCII digits, no leading zeros before the integer part's last
// digit, "." as the decimal point ("" for a blank text); nullopt when the text is not a mark.
std::optional<std::string> readMark(std::string_view typed);

} // namespace sabora
