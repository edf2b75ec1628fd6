/*
 * Saves drawn pixels as a PNG; the result is empty on success and otherwise holds the error text.
 */
#include <stb_image_write.h>

#include "hosts/desktop/Canvas.h"

namespace sabora::desktop {

std::optional<std::string> writePng(const Pixels& pixels, const std::string& file) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.empty())
        return "nothing was drawn to take a picture of";
    if (file.empty())
        return "shot needs a file name";
    // Rows are packed: 100 pixels wide means a 400-byte stride.
    if (!stbi_write_png(file.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                        pixels.width * 4))
        return "cannot write " + file;
    return std::nullopt;
}

} // namespace sabora::desktop
