#pragma once
// Base64 with libsodium and PNG or JPEG with stb_image.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/Pictures.h"

namespace sabora {

class PictureDecoder final : public PictureCodec {
public:
    // Pictures with more pixels than this are refused before any pixel is decoded.
    static constexpr long long kMaxPixels = 1LL << 24;

    // Throws std::runtime_error when libsodium cannot be initialised.
    PictureDecoder();

    // The standard alphabet with padding; blanks and line breaks are skipped. Empty text is
    // valid and gives no bytes.
    std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) const override;
    // On success the picture takes the image's size and RGBA pixels and a new generation.
    bool decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const override;
};

} // namespace sabora
