#pragma once
// The look of the window: a calm phone-app palette with rounded widgets, light or dark.
#include <imgui.h>

#include <string_view>

namespace sabora::desktop::theme {

inline constexpr ImU32 rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return IM_COL32(r, g, b, a);
}

struct Palette {
    ImU32 background, text, textOnOverlay, placeholder, disabledText;
    ImU32 button, buttonHovered, buttonPressed, buttonDisabled, buttonText, link;
    ImU32 arrow, arrowHovered; // behind a dropdown's arrow
    ImU32 field, fieldHovered, fieldBorder, fieldDisabled;
    ImU32 panel, panelBorder, shadow, overlayDim, overlayCard;
    ImU32 header, headerHovered, headerActive, textSelected;
};

inline constexpr Palette kLight{
    .background = rgba(0xF3, 0xF6, 0xFB),
    .text = rgba(0x1E, 0x29, 0x3B),
    .textOnOverlay = rgba(0xFF, 0xFF, 0xFF),
    .placeholder = rgba(0x94, 0xA3, 0xB8),
    .disabledText = rgba(0x7A, 0x86, 0x99),
    .button = rgba(0x3B, 0x6F, 0xD8),
    .buttonHovered = rgba(0x33, 0x62, 0xC4),
    .buttonPressed = rgba(0x2A, 0x51, 0xA6),
    .buttonDisabled = rgba(0xD5, 0xDD, 0xEA),
    .buttonText = rgba(0xFF, 0xFF, 0xFF),
    .link = rgba(0x2A, 0x51, 0xA6),
    .arrow = rgba(0xE1, 0xE8, 0xF5), // a light tint, so the dark arrow reads on it
    .arrowHovered = rgba(0xD2, 0xDD, 0xF1),
    .field = rgba(0xFF, 0xFF, 0xFF),
    .fieldHovered = rgba(0xF7, 0xF9, 0xFD),
    .fieldBorder = rgba(0xC8, 0xD2, 0xE1),
    .fieldDisabled = rgba(0xE9, 0xEE, 0xF5),
    .panel = rgba(0xFF, 0xFF, 0xFF),
    .panelBorder = rgba(0xD3, 0xDB, 0xE8),
    .shadow = rgba(0x0F, 0x17, 0x2A, 0x0A),
    .overlayDim = rgba(0x0F, 0x17, 0x2A, 0x8C),
    .overlayCard = rgba(0x1E, 0x29, 0x3B, 0xF2),
    .header = rgba(0xDC, 0xE6, 0xF8),
    .headerHovered = rgba(0xE8, 0xEF, 0xFB),
    .headerActive = rgba(0xCF, 0xDD, 0xF6),
    .textSelected = rgba(0xBF, 0xD3, 0xF7),
};

inline constexpr Palette kDark{
    .background = rgba(0x1D, 0x24, 0x33),
    .text = rgba(0xEE, 0xF1, 0xF6),
    .textOnOverlay = rgba(0xFF, 0xFF, 0xFF),
    .placeholder = rgba(0x8D, 0x94, 0xA3),
    .disabledText = rgba(0x8D, 0x94, 0xA3),
    .button = rgba(0x3D, 0x6F, 0xD8),
    .buttonHovered = rgba(0x4A, 0x7B, 0xE0),
    .buttonPressed = rgba(0x2F, 0x5B, 0xB8),
    .buttonDisabled = rgba(0x3A, 0x41, 0x52),
    .buttonText = rgba(0xFF, 0xFF, 0xFF),
    .link = rgba(0x9D, 0xBC, 0xF5),
    .arrow = rgba(0x3A, 0x45, 0x58), // a dark tint, so the light arrow reads on it
    .arrowHovered = rgba(0x46, 0x52, 0x6A),
    .field = rgba(0x2A, 0x32, 0x42),
    .fieldHovered = rgba(0x2F, 0x38, 0x49),
    .fieldBorder = rgba(0x56, 0x60, 0x7A),
    .fieldDisabled = rgba(0x25, 0x2B, 0x37),
    .panel = rgba(0x2C, 0x34, 0x47),
    .panelBorder = rgba(0x56, 0x60, 0x7A),
    .shadow = rgba(0x00, 0x00, 0x00, 0x30),
    .overlayDim = rgba(0x0A, 0x0E, 0x16, 0xB0),
    .overlayCard = rgba(0x11, 0x17, 0x22, 0xF2),
    .header = rgba(0x34, 0x40, 0x5A),
    .headerHovered = rgba(0x3C, 0x4A, 0x66),
    .headerActive = rgba(0x45, 0x55, 0x74),
    .textSelected = rgba(0x3D, 0x5A, 0x8F),
};

inline constexpr float kRounding = 12;
inline constexpr float kPanelRounding = 18;
inline constexpr float kShadowSpread = 8;
inline constexpr float kFieldInset = 14; // text starts this far inside a field

// The scheme the user asked for. SDL 2 cannot ask the desktop whether it is light or dark, so
// the window follows SABORA_THEME ("light" or "dark") when it is set, else GTK's own override
// (GTK_THEME ending in ":dark", as "Adwaita:dark"), else it is light. The two texts are the
// values of those variables, or null where unset.
const Palette& chosenPalette(const char* saboraTheme, const char* gtkTheme);
// The same, read from the environment.
const Palette& preferredPalette();

// Applies the palette and the shapes to ImGui's style.
void apply(ImGuiStyle& style, const Palette& colours);

} // namespace sabora::desktop::theme
