#pragma once
// Percent-decoding, as the server reads form bodies and the paths of the browser app's files:
// "%" and two hexadecimal digits (either case) stand for one byte. And the escape of one byte,
// as the server writes it into the addresses it sends.
#include <optional>
#include <string>
#include <string_view>

namespace sabora {

// A form body writes a blank as "+"; a URL path keeps "+" as it is.
enum class Plus { Kept, Blank };

// The text with every escape decoded once; nothing when a "%" is not followed by two
// hexadecimal digits, or when an escape stands for a byte of `refused` (say "/" inside one
// segment of a path).
std::optional<std::string> percentDecode(std::string_view text, Plus plus,
                                         std::string_view refused = {});

// Appends "%" and the byte's two hexadecimal digits, in capitals.
void appendPercentEscape(std::string& out, unsigned char byte);

} // namespace sabora
