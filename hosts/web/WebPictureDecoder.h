#pragma once
// Pictures in the browser: our own Base64 decoder and stb_image, compiled into this build.
#include "app/platform/Pictures.h"

namespace sabora::web {

class WebPictureDecoder final : public PictureCodec {
public:
    // Pictures with more pixels than this are refused before any pixel is decoded.
    static constexpr long long kMaxPixels = 1LL << 24;

    std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) const override;
    bool decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const override;
};

} // namespace sabora::web
