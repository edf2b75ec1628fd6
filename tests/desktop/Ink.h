#pragma once
// Reading text back out of pixels: the ink of a region of a picture, a reference rendering of a
// text in the window's font (its own rasteriser, not the window's), and how alike two are.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/Pictures.h"

namespace sabora::test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t at(int x, int y) const;
};

std::optional<Image> loadPng(const std::string& file);

// How much ink each pixel holds, 0 to 1.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<float> cover;
    float at(int x, int y) const { return cover[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return width == 0 || height == 0; }
};

// The commonest colour of the region: what the text is drawn on.
std::uint32_t dominantColour(const Image& image, const Rect& region);
// Ink of a region against its dominant colour, scaled so the strongest pixel is 1.
Ink inkOf(const Image& image, const Rect& region);
// The text laid out left to right in one line, glyph after glyph, at `pixels` of height.
Ink renderText(const std::string& fontFile, const std::string& utf8, float pixels);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
// The smallest box holding every pixel of at least `threshold` ink.
std::optional<Box> inkBox(const Ink& ink, float threshold = 0.3f);
Ink cropped(const Ink& ink, const Box& box);
Ink resized(const Ink& ink, int width, int height);
// Normalised cross-correlation of two inks of the same size: 1 for the same picture.
double likeness(const Ink& a, const Ink& b);
// The likeness of the ink in `region` and of the reference rendering of `text`, each cut to its
// own ink and brought to one size: how well the region reads as the text.
double readsAs(const Image& image, const Rect& region, const std::string& fontFile,
               const std::string& text, float pixels);

// Fraction of the picture's pixels that differ from its commonest colour.
double drawnFraction(const Image& image);

} // namespace sabora::test
