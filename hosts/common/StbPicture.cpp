/*
 * Decodes picture bytes in two passes, header and then pixels, and writes to the target only after
 * both succeed.
 */
#include "hosts/common/StbPicture.h"

#include <climits>
#include <memory>

#include <stb_image.h>

namespace sabora {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

bool decodeStbPicture(const std::vector<std::uint8_t>& bytes, Picture& into, long long maxPixels) {
    // stb_image takes the length as an int, so a larger buffer could not be described to it.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header alone is read first: a small file may claim a huge picture.
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) || width <= 0 ||
        height <= 0 || static_cast<long long>(width) * height > maxPixels)
        return false;
    // The final 4 asks for RGBA whatever channels the file has, so a 3 by 2 picture always gives
    // 24 bytes. The owner frees them even if the copy below throws.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4));
    if (!pixels)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * height * 4;
    into.width = width;
    into.height = height;
    into.rgba.assign(pixels.get(), pixels.get() + count);
    ++into.generation;
    return true;
}

} // namespace sabora
