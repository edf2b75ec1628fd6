#pragma once
// Base64 of RFC 4648's standard alphabet, padded, as the picture endpoint sends it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sabora::web {

// Blanks, carriage returns and line feeds are skipped anywhere. Nothing when any other
// character is outside the alphabet, the padding is missing or misplaced, or the unused bits of
// the last group are not zero. Empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace sabora::web
