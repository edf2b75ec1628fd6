#include "tests/support/FakePlatform.h"

#include <cstdio>

namespace sabora::test {

std::string FakeCalendar::shortDate(const Date& d) const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buffer;
}

int FakeRandom::between(int low, int high) {
    // Recorded before the script is consulted, so a call is noted even when nothing is scripted. A
    // scripted value is returned unchecked against the range.
    ranges.emplace_back(low, high);
    if (next.empty())
        return low;
    const int value = next.front();
    next.pop_front();
    return value;
}

bool FakeLog::contains(std::string_view text) const {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void FakePush::raiseToken(const std::string& token) {
    for (auto& h : tokenHandlers)
        h(token);
}

void FakePush::raiseMessage(const std::string& sender) {
    for (auto& h : messageHandlers)
        h(sender);
}

std::string MarkerShaper::shape(std::string_view text, bool showDiacritics,
                                bool hinduDigits) const {
    std::string flags = std::string(showDiacritics ? "d" : "") + (hinduDigits ? "h" : "");
    return "shaped" + (flags.empty() ? "" : "[" + flags + "]") + "(" + std::string(text) + ")";
}

std::optional<std::vector<std::uint8_t>> FakePictures::decodeBase64(std::string_view text) const {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const auto at = alphabet.find(c);
        // After the first '=' only further '=' or skipped whitespace is accepted.
        if (at == std::string::npos || padding)
            return std::nullopt;
        // Six bits enter at the low end and a byte leaves once eight wait. For "TWFu" the count
        // runs 6, 12 (byte out, 4 left), 10 (byte out, 2 left), 8 (byte out, 0 left).
        buffer = (buffer << 6) | static_cast<std::uint32_t>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

bool FakePictures::decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const {
    int w = 0, h = 0;
    const std::string text(bytes.begin(), bytes.end());
    if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
        return false;
    into.width = w;
    into.height = h;
    into.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0xFF);
    // Tells a holder of the picture that the pixels are new even if the size is not.
    ++into.generation;
    return true;
}

} // namespace sabora::test
