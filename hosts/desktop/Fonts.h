#pragma once
// DejaVu Sans, regular and bold, baked at a few sizes into the ImGui font atlas, with the glyphs
// of Latin, Arabic, the Arabic presentation forms, the Arabic-Indic digits and the bullet.
#include <imgui.h>

#include <array>
#include <string>

namespace sabora::desktop {

inline constexpr float kBodyTextPixels = 20;

class FontSet {
public:
    // Adds the fonts to the atlas and builds it. Throws std::runtime_error when a font file
    // cannot be read.
    explicit FontSet(ImFontAtlas& atlas, const std::string& regularFile = SABORA_FONT_REGULAR,
                     const std::string& boldFile = SABORA_FONT_BOLD);

    // The baked font that draws text of `pixels` best: the smallest at least that size.
    ImFont* pick(float pixels, bool bold) const;
    // A body-size font in which "*" draws as a bullet, for the fields that hide what is typed.
    ImFont* mask() const { return m_mask; }

    static constexpr std::array<float, 5> kBakedPixels{16, 20, 24, 28, 34};

private:
    std::array<ImFont*, kBakedPixels.size()> m_regular{};
    std::array<ImFont*, kBakedPixels.size()> m_bold{};
    ImFont* m_mask = nullptr;
};

} // namespace sabora::desktop
