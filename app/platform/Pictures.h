#pragma once
// Decoding of fetched pictures and the immediate-mode drawing pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

// Opaque unless alpha says otherwise.
struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const Colour&) const = default;
};

// The primitives that charts and grids are made of, in canvas pixels.
struct FilledRect {
    Rect where;
    Colour colour;
    bool operator==(const FilledRect&) const = default;
};

struct Line {
    Point from;
    Point to;
    float width = 1;
    Colour colour;
    bool operator==(const Line&) const = default;
};

// One line of text. `at` is where the anchor lies: horizontally the text's start, centre or
// end by `align`, vertically the middle of the line.
struct TextAt {
    enum class Align { Start, Centre, End };
    Point at;
    std::string text;
    float size = 16; // pixels
    Colour colour;
    Align align = Align::Start;
    bool operator==(const TextAt&) const = default;
};

using Shape = std::variant<FilledRect, Line, TextAt>;

// What one drawing pass draws; the host turns it into pixels.
class DrawPass {
public:
    virtual ~DrawPass() = default;
    virtual void drawPicture(const Picture& picture, const Rect& where) = 0;
    // The chart primitives. Every host draws them; a pass that only looks at pictures (in a
    // test) may leave them out.
    virtual void fill(const FilledRect&) {}
    virtual void line(const Line&) {}
    virtual void text(const TextAt&) {}
};

// The shape moved by `offset`, handed to the pass primitive that draws its kind.
void drawShape(DrawPass& pass, const Shape& shape, Point offset = {});

} // namespace sabora
