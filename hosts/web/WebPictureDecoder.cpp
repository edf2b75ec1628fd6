#include "hosts/web/WebPictureDecoder.h"

#include "hosts/common/StbPicture.h"
#include "hosts/web/Base64.h"

// The native hosts link Debian's libstb, which holds the implementation; the browser build
// has no such library, so this one file compiles it, for the two formats the app reads; the
// decoding itself is the native hosts' own.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace sabora::web {

std::optional<std::vector<std::uint8_t>>
WebPictureDecoder::decodeBase64(std::string_view text) const {
    return web::decodeBase64(text);
}

bool WebPictureDecoder::decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const {
    return decodeStbPicture(bytes, into, kMaxPixels);
}

} // namespace sabora::web
