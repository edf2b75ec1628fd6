/*
 * Measures how closely a patch of a screenshot resembles a given text drawn in a given font, and
 * how much of an image differs from its background. Pixels become an Ink, a grid of coverage
 * values from 0 to 1, either by contrast with the patch's commonest colour or by rasterising
 * glyphs directly. readsAs runs the whole chain: extract the ink, render a reference, crop both to
 * their inked boxes, stretch the reference to the screenshot's size and correlate the two. The
 * steps pass their results by value and share no state.
 */
#include "tests/desktop/Ink.h"

#include <stb_image.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace sabora::test {
namespace {

// Decodes UTF-8 by reading the sequence length from the lead byte. A sequence cut off at the end
// of the string is dropped, and continuation bytes are not validated.
std::vector<std::uint32_t> codePoints(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if (i + n > s.size())
            break;
        // The mask keeps the lead byte's payload bits. For EF BB 97, n is 3 and the mask 0x0F, so
        // 0xF, 0x3B and 0x17 join six bits at a time into U+FED7.
        std::uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Red sits in the lowest byte, matching the packing in Image::at. Alpha is ignored; the result
// runs from 0 to 255.
float luminance(std::uint32_t rgba) {
    const float r = static_cast<float>(rgba & 0xFF);
    const float g = static_cast<float>((rgba >> 8) & 0xFF);
    const float b = static_cast<float>((rgba >> 16) & 0xFF);
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

struct Clipped {
    int x0, y0, x1, y1;
};
// Rounds outwards so partly covered pixels count, then limits to the image; x1 and y1 are
// exclusive. With x = 1.2 and w = 2.5, columns 1 to 3 are taken. A region wholly outside the image
// comes out empty.
Clipped clip(const Image& image, const Rect& r) {
    return {std::clamp(static_cast<int>(std::floor(r.x)), 0, image.width),
            std::clamp(static_cast<int>(std::floor(r.y)), 0, image.height),
            std::clamp(static_cast<int>(std::ceil(r.x + r.w)), 0, image.width),
            std::clamp(static_cast<int>(std::ceil(r.y + r.h)), 0, image.height)};
}

} // namespace

// No bounds check: callers must keep x and y inside the image. The top byte is cast first because
// shifting it as a signed int could overflow.
std::uint32_t Image::at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return rgba[i] | (rgba[i + 1] << 8) | (rgba[i + 2] << 16) |
           (static_cast<std::uint32_t>(rgba[i + 3]) << 24);
}

std::optional<Image> loadPng(const std::string& file) {
    int w = 0, h = 0, n = 0;
    // The final 4 forces RGBA output whatever the file stores, which is why the copy below counts
    // four bytes a pixel; n only receives the file's own channel count.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data)
        return std::nullopt;
    Image image{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return image;
}

std::uint32_t dominantColour(const Image& image, const Rect& region) {
    const auto c = clip(image, region);
    std::map<std::uint32_t, int> counts;
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x)
            ++counts[image.at(x, y)];
    if (counts.empty())
        return 0;
    // On a tie the smallest packed value wins, since the map is ordered and max_element keeps the
    // first maximum.
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

Ink inkOf(const Image& image, const Rect& region) {
    const auto c = clip(image, region);
    Ink ink{c.x1 - c.x0, c.y1 - c.y0, {}};
    if (ink.empty())
        return ink;
    const float background = luminance(dominantColour(image, region));
    ink.cover.resize(static_cast<std::size_t>(ink.width) * ink.height);
    float strongest = 0;
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x) {
            // The absolute difference makes dark text on light and light text on dark give the
            // same ink.
            const float d = std::abs(luminance(image.at(x, y)) - background);
            ink.cover[static_cast<std::size_t>(y - c.y0) * ink.width + (x - c.x0)] = d;
            strongest = std::max(strongest, d);
        }
    // Scales the strongest contrast to 1, so pale text compares like black text. A single-coloured
    // region stays all zero, avoiding a division by zero.
    if (strongest > 0)
        for (auto& v : ink.cover)
            v /= strongest;
    return ink;
}

// Draws code points left to right in the order given, without shaping or kerning, so Arabic must
// arrive in display form. An unreadable font gives an empty Ink.
Ink renderText(const std::string& fontFile, const std::string& utf8, float pixels) {
    std::ifstream in(fontFile, std::ios::binary);
    std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), {});
    // info keeps pointing into the font bytes, so the vector must outlive every stbtt call below.
    stbtt_fontinfo info;
    if (font.empty() || !stbtt_InitFont(&info, font.data(), 0))
        return {};
    const float scale = stbtt_ScaleForPixelHeight(&info, pixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const auto cps = codePoints(utf8);
    float width = 0;
    for (auto cp : cps) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
        width += static_cast<float>(advance) * scale;
    }
    // The first pass over the advances sizes the canvas; the extra pixels leave a margin round the
    // pen's start at 2 and the 4 rows above the ascent.
    Ink ink{static_cast<int>(std::ceil(width)) + 4, static_cast<int>(std::ceil(pixels)) + 8, {}};
    ink.cover.assign(static_cast<std::size_t>(ink.width) * ink.height, 0);
    float x = 2;
    const float baseline = 4 + std::round(static_cast<float>(ascent) * scale);
    for (auto cp : cps) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
        int w = 0, h = 0, ox = 0, oy = 0;
        // The pen's fractional part goes to the rasteriser and its whole part to px, so rounding
        // errors don't build up along the line.
        const float shift = x - std::floor(x);
        unsigned char* glyph = stbtt_GetCodepointBitmapSubpixel(
            &info, scale, scale, shift, 0, static_cast<int>(cp), &w, &h, &ox, &oy);
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx) {
                const int px = static_cast<int>(std::floor(x)) + ox + gx;
                const int py = static_cast<int>(baseline) + oy + gy;
                if (px < 0 || py < 0 || px >= ink.width || py >= ink.height)
                    continue;
                float& v = ink.cover[static_cast<std::size_t>(py) * ink.width + px];
                // Adds coverage where neighbouring glyphs overlap, as joined letters do, and caps
                // it at 1.
                v = std::min(1.0f, v + glyph[gy * w + gx] / 255.0f);
            }
        stbtt_FreeBitmap(glyph, nullptr);
        x += static_cast<float>(advance) * scale;
    }
    return ink;
}

std::optional<Box> inkBox(const Ink& ink, float threshold) {
    int x0 = ink.width, y0 = ink.height, x1 = -1, y1 = -1;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.at(x, y) >= threshold) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // x1 is still -1 when no cell reached the threshold. Otherwise both ends are inclusive, hence
    // the + 1: columns 3 to 5 give a width of 3.
    if (x1 < 0)
        return std::nullopt;
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The box must lie within the ink, as one from inkBox on the same ink does.
Ink cropped(const Ink& ink, const Box& box) {
    Ink out{box.w, box.h, {}};
    out.cover.reserve(static_cast<std::size_t>(box.w) * box.h);
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            out.cover.push_back(ink.at(box.x + x, box.y + y));
    return out;
}

Ink resized(const Ink& ink, int width, int height) {
    Ink out{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0)};
    if (ink.empty())
        return out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres, not corners, then blends the four nearest cells. Shrinking 4
            // columns to 2, x = 0 gives sx = 0.5, an even mix of columns 0 and 1.
            const float sx = (x + 0.5f) * ink.width / width - 0.5f;
            const float sy = (y + 0.5f) * ink.height / height - 0.5f;
            const int ix = std::clamp(static_cast<int>(std::floor(sx)), 0, ink.width - 1);
            const int iy = std::clamp(static_cast<int>(std::floor(sy)), 0, ink.height - 1);
            const int jx = std::min(ix + 1, ink.width - 1), jy = std::min(iy + 1, ink.height - 1);
            const float fx = std::clamp(sx - ix, 0.0f, 1.0f), fy = std::clamp(sy - iy, 0.0f, 1.0f);
            out.cover[static_cast<std::size_t>(y) * width + x] =
                (ink.at(ix, iy) * (1 - fx) + ink.at(jx, iy) * fx) * (1 - fy) +
                (ink.at(ix, jy) * (1 - fx) + ink.at(jx, jy) * fx) * fy;
        }
    return out;
}

// Pearson correlation of the coverage: 1 for the same pattern, near 0 for unrelated ones, negative
// for opposites. Subtracting the means ignores overall brightness. Both inks need the same width
// and height, as cells are paired by index.
double likeness(const Ink& a, const Ink& b) {
    if (a.cover.size() != b.cover.size() || a.cover.empty())
        return 0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.cover.size(); ++i) {
        ma += a.cover[i];
        mb += b.cover[i];
    }
    ma /= static_cast<double>(a.cover.size());
    mb /= static_cast<double>(b.cover.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.cover.size(); ++i) {
        const double da = a.cover[i] - ma, db = b.cover[i] - mb;
        ab += da * db;
        aa += da * da;
        bb += db * db;
    }
    // A uniform ink has no variance, so it scores 0 rather than dividing by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double readsAs(const Image& image, const Rect& region, const std::string& fontFile,
               const std::string& text, float pixels) {
    const Ink shot = inkOf(image, region);
    const Ink reference = renderText(fontFile, text, pixels);
    const auto shotBox = inkBox(shot);
    const auto referenceBox = inkBox(reference);
    if (!shotBox || !referenceBox)
        return 0;
    const Ink a = cropped(shot, *shotBox);
    // Stretching to the screenshot's box removes differences in position and size, so pixels need
    // only be near the real text size.
    const Ink b = resized(cropped(reference, *referenceBox), shotBox->w, shotBox->h);
    return likeness(a, b);
}

double drawnFraction(const Image& image) {
    const std::uint32_t background = dominantColour(
        image, {0, 0, static_cast<float>(image.width), static_cast<float>(image.height)});
    std::size_t differing = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            differing += image.at(x, y) != background;
    return static_cast<double>(differing) / (static_cast<double>(image.width) * image.height);
}

} // namespace sabora::test
