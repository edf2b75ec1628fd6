#pragma once
// Decoding of fetched pictures and the immediate-mode drawing pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {

struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    bool operator==(const Rect&) const = default;
};

// A decoded picture: RGBA, 8 bits a channel, rows top to bottom.
struct Picture {
    int width = 1;
    int height = 1;
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(4, 0);
    // Changes whenever the content changes, so a host can cache its texture.
    std::uint64_t generation = 0;
};

class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    // Base64 of the standard alphabet, padded; blanks and line breaks ignored. Nothing when
    // the text is not valid Base64.
    virtual std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) const = 0;
    // PNG or JPEG into the picture; false, and the picture unchanged, when unreadable.
    virtual bool decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const = 0;
};

// What one drawing pass draws; the host turns it into pixels.
class DrawPass {
public:
    virtual ~DrawPass() = default;
    virtual void drawPicture(const Picture& picture, const Rect& where) = 0;
};

} // namespace sabora
