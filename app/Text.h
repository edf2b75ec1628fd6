#pragma once
// Reply splitting, integers typed by users, and the two forms of a teacher's name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {

// A plain character split: every separator ends a field, empty fields stay, nothing is
// trimmed; n separators give n + 1 fields.
std::vector<std::string> splitReply(std::string_view text, char separator);

// The text without the white space (blanks, tabs, line breaks) around it.
std::string_view trimBlanks(std::string_view text);

// A 32-bit signed decimal integer with an optional leading sign and surrounding white space.
std::optional<std::int32_t> parseInt32(std::string_view text);

// Every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string text, char from, char to);

// On the wire a teacher's name has "_" wherever its display form has a space.
inline std::string toWireName(std::string display) {
    return replaceAll(std::move(display), ' ', '_');
}
inline std::string toDisplayName(std::string wire) {
    return replaceAll(std::move(wire), '_', ' ');
}

// Number of characters (code points) of a UTF-8 text; the length rules of the forms count these.
std::size_t characterCount(std::string_view utf8);

} // namespace sabora
