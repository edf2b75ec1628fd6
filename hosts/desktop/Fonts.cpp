#include "hosts/desktop/Fonts.h"

#include <fstream>
#include <stdexcept>

namespace sabora::desktop {
namespace {

constexpr ImWchar kBullet = 0x2022;

// Pairs of first and last code point, ended by 0; the atlas keeps a pointer to it.
const ImWchar* glyphRanges() {
    static constexpr ImWchar kRanges[] = {
        0x0020, 0x00FF, // Latin
        0x0600, 0x06FF, // Arabic, with the Arabic-Indic digits
        0x2000, 0x206F, // punctuation: the bullet, dashes, the ellipsis, direction marks
        0xFB50, 0xFDFF, // Arabic presentation forms A
        0xFE70, 0xFEFF, // Arabic presentation forms B
        0xFFFD, 0xFFFD, // the replacement character
        0,
    };
    return kRanges;
}

void requireReadable(const std::string& file) {
    if (!std::ifstream(file, std::ios::binary))
        throw std::runtime_error("cannot read the font " + file +
                                 " (Debian package fonts-dejavu-core)");
}

ImFont* add(ImFontAtlas& atlas, const std::string& file, float pixels) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    ImFont* font = atlas.AddFontFromFileTTF(file.c_str(), pixels, &config, glyphRanges());
    if (!font)
        throw std::runtime_error("cannot load the font " + file);
    return font;
}

} // namespace

FontSet::FontSet(ImFontAtlas& atlas, const std::string& regularFile, const std::string& boldFile) {
    requireReadable(regularFile);
    requireReadable(boldFile);
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    // The first font added is ImGui's default: body text.
    m_regular[1] = add(atlas, regularFile, kBakedPixels[1]);
    for (std::size_t i = 0; i < kBakedPixels.size(); ++i) {
        if (i != 1)
            m_regular[i] = add(atlas, regularFile, kBakedPixels[i]);
        m_bold[i] = add(atlas, boldFile, kBakedPixels[i]);
    }
    m_mask = add(atlas, regularFile, kBodyTextPixels);
    if (!atlas.Build())
        throw std::runtime_error("cannot build the font atlas");
    // ImGui draws hidden input with "*"; in this font that glyph is the bullet.
    m_mask->AddRemapChar('*', kBullet);
}

ImFont* FontSet::pick(float pixels, bool bold) const {
    const auto& fonts = bold ? m_bold : m_regular;
    for (std::size_t i = 0; i < kBakedPixels.size(); ++i)
        if (kBakedPixels[i] >= pixels - 0.5f)
            return fonts[i];
    return fonts.back();
}

} // namespace sabora::desktop
