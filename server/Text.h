#pragma once
// Small text rules shared by the endpoints: reading the app's integers, keeping a stored text
// from breaking the reply it is written into, and the app's password rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sabora::server {

// A 32-bit signed decimal with an optional sign and surrounding blanks, as the app reads its
// own integers; nullopt for anything else.
std::optional<std::int32_t> parseInt32(std::string_view text);

// The text with every character of separators replaced by its full-width look-alike, so a
// stored "%" or "@" cannot split a reply field.
std::string clean(std::string_view text, std::string_view separators);

bool isValidUtf8(std::string_view text);

// Number of characters (code points) of valid UTF-8.
std::size_t characterCount(std::string_view text);

// The app's rules for a new password: at least six characters, a digit, and not a number.
bool passwordAcceptable(std::string_view password);

// Teacher names on the wire have "_" for every space of the display form.
std::string toWireName(std::string_view displayName);

// A wire name as the admin commands accept it: non-empty, no blanks, no separator characters.
bool isWireName(std::string_view name);

} // namespace sabora::server
