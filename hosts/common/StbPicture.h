#pragma once
// PNG or JPEG bytes into RGBA pixels with stb_image, for every host's picture codec: the native
// hosts link Debian's libstb, the browser build compiles stb_image itself.
#include <cstdint>
#include <vector>

#include "app/platform/Pictures.h"

namespace sabora {

// False, with `into` untouched, for bytes that are no picture or one of more than `maxPixels`
// pixels; on success the picture takes the image's size and RGBA pixels and a new generation.
bool decodeStbPicture(const std::vector<std::uint8_t>& bytes, Picture& into, long long maxPixels);

} // namespace sabora
