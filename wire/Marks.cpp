#include "wire/Marks.h"

#include "wire/Text.h"

namespace sabora {
namespace {

// The digit at the front of `text` and its length in bytes; nothing when none is there.
std::optional<std::pair<int, std::size_t>> digitAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (!text.empty() && byte(0) >= '0' && byte(0) <= '9')
        return std::pair{byte(0) - '0', std::size_t{1}};
    // U+0660-U+0669 are D9 A0-A9; U+06F0-U+06F9 are DB B0-B9.
    if (text.size() >= 2 && byte(0) == 0xD9 && byte(1) >= 0xA0 && byte(1) <= 0xA9)
        return std::pair{byte(1) - 0xA0, std::size_t{2}};
    if (text.size() >= 2 && byte(0) == 0xDB && byte(1) >= 0xB0 && byte(1) <= 0xB9)
        return std::pair{byte(1) - 0xB0, std::size_t{2}};
    return std::nullopt;
}

// The length of a decimal point at the front of `text`, 0 when none is there.
std::size_t pointAt(std::string_view text) {
    if (text.starts_with('.'))
        return 1;
    if (text.starts_with("\xD9\xAB")) // U+066B ARABIC DECIMAL SEPARATOR
        return 2;
    return 0;
}

} // namespace

std::optional<double> markValue(std::string_view text) {
    text = trimBlanks(text);
    double value = 0;
    double scale = 0; // 0 before the point, then the place of the next digit
    bool digits = false;
    bool digitSinceStart = false;
    while (!text.empty()) {
        if (const auto digit = digitAt(text)) {
            if (scale == 0) {
                value = value * 10 + digit->first;
            } else {
                value += digit->first * scale;
                scale /= 10;
            }
            digits = digitSinceStart = true;
            text.remove_prefix(digit->second);
        } else if (const std::size_t point = pointAt(text); point && scale == 0 && digits) {
            scale = 0.1;
            digitSinceStart = false;
            text.remove_prefix(point);
        } else {
            return std::nullopt;
        }
    }
    // A point needs a digit on either side.
    if (!digits || !digitSinceStart)
        return std::nullopt;
    return value;
}

} // namespace sabora
