#include "hosts/web/Base64.h"

#include <array>

namespace sabora::web {
namespace {

constexpr int kSkip = -2;
constexpr int kInvalid = -1;

constexpr std::array<int, 256> makeTable() {
    std::array<int, 256> table{};
    table.fill(kInvalid);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    table[' '] = table['\r'] = table['\n'] = kSkip;
    return table;
}

constexpr std::array<int, 256> kTable = makeTable();

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;   // letters of the current group of four
    int padding = 0; // "=" seen so far, only at the very end
    for (char c : text) {
        const int value = kTable[static_cast<unsigned char>(c)];
        if (value == kSkip)
            continue;
        if (c == '=') {
            // Padding fills the third and fourth places of the last group only.
            if (count < 2)
                return std::nullopt;
            ++padding;
            ++count;
        } else {
            if (value == kInvalid || padding > 0)
                return std::nullopt;
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
            ++count;
        }
        if (count == 4) {
            const int letters = 4 - padding;
            bits <<= 6 * padding;
            // A group of two letters carries 12 bits for one byte, three letters 18 for two: the
            // bits past the bytes must be zero, or two texts would decode to the same bytes.
            const std::uint32_t unused = padding == 2 ? 0xFFFF : padding == 1 ? 0xFF : 0;
            if (bits & unused)
                return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            if (letters >= 3)
                out.push_back(static_cast<std::uint8_t>(bits >> 8));
            if (letters == 4)
                out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
            if (padding > 0)
                padding = 3; // nothing may follow the padded group but skipped blanks
        }
    }
    if (count != 0)
        return std::nullopt;
    return out;
}

} // namespace sabora::web
