#pragma once
// What a mark is: a non-negative decimal number, written in ASCII or Arabic-Indic digits.
#include <optional>
#include <string_view>

namespace sabora {

// The number a mark's text stands for: digits (0-9, U+0660-U+0669 or U+06F0-U+06F9) with at
// most one decimal point ("." or U+066B) between digits, blanks around allowed; no sign, no
// exponent. Nothing when the text is not such a number (empty, "absent", "-3", "1e3").
std::optional<double> markValue(std::string_view text);

inline bool isMark(std::string_view text) {
    return markValue(text).has_value();
}

} // namespace sabora
