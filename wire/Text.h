#pragma once
// Text rules that the app and the server must read alike: reply splitting, the integers that
// users type, the two forms of a teacher's name and the character count of the length rules.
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

// A 32-bit signed decimal integer with an optional leading sign and surrounding white space,
// its digits of any kind that westernDigits reads (staff type ids on Arabic keyboards too).
std::optional<std::int32_t> parseInt32(std::string_view typed);

// The ASCII digit that a typed digit stands for: ASCII, Arabic-Indic (U+0660 to U+0669) or
// Eastern Arabic-Indic (U+06F0 to U+06F9), since phones type all three; 0 for anything else.
char asciiDigit(char32_t c);

// The text with every Arabic-Indic and Eastern Arabic-Indic digit written as its ASCII digit,
// the rest byte for byte as it was: a phone number reads alike whichever digits were typed.
std::string westernDigits(std::string_view text);

// Every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string text, char from, char to);

// On the wire a teacher's name has "_" wherever its display form has a space.
std::string toWireName(std::string_view display);
std::string toDisplayName(std::string_view wire);

// A wire name as the server accepts it for a new teacher: non-empty, at most 100 bytes of
// valid UTF-8, no blanks, control characters or reply separators.
bool isWireName(std::string_view name);

// Number of characters of a UTF-8 text, as the decoder of wire/Utf8.h reads them (a bad byte
// is one character); the length rules of the forms count these.
std::size_t characterCount(std::string_view utf8);

// No bad byte in the sense of wire/Utf8.h.
bool isValidUtf8(std::string_view text);

} // namespace sabora
