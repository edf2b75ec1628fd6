#include "hosts/common/PictureDecoder.h"

#include <stdexcept>

#include <sodium.h>

#include "hosts/common/StbPicture.h"

namespace sabora {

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
    return decodeStbPicture(bytes, into, kMaxPixels);
}

} // namespace sabora
