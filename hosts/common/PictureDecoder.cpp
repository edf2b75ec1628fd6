#include "hosts/common/PictureDecoder.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <sodium.h>
#include <stb_image.h>

namespace sabora {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

PictureDecoder::PictureDecoder() {
    // Safe to call more than once; only the first call does the work.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

std::optional<std::vector<std::uint8_t>> PictureDecoder::decodeBase64(std::string_view text) const {
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // Without an end pointer, any character outside the alphabet, the padding and the ignored
    // blanks makes the whole text invalid.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \r\n", &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

bool PictureDecoder::decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header alone is read first: a small file may claim a huge picture.
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) || width <= 0 ||
        height <= 0 || static_cast<long long>(width) * height > kMaxPixels)
        return false;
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
