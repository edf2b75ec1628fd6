#pragma once
// The look of the window: a calm, light phone-app palette with rounded widgets.
#include <imgui.h>

namespace sabora::desktop::theme {

inline constexpr ImU32 rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return IM_COL32(r, g, b, a);
}

inline constexpr ImU32 kBackground = rgba(0xF3, 0xF6, 0xFB);
inline constexpr ImU32 kText = rgba(0x1E, 0x29, 0x3B);
inline constexpr ImU32 kTextOnOverlay = rgba(0xFF, 0xFF, 0xFF);
inline constexpr ImU32 kPlaceholder = rgba(0x94, 0xA3, 0xB8);
inline constexpr ImU32 kDisabledText = rgba(0x7A, 0x86, 0x99);
inline constexpr ImU32 kButton = rgba(0x3B, 0x6F, 0xD8);
inline constexpr ImU32 kButtonHovered = rgba(0x33, 0x62, 0xC4);
inline constexpr ImU32 kButtonPressed = rgba(0x2A, 0x51, 0xA6);
inline constexpr ImU32 kButtonDisabled = rgba(0xD5, 0xDD, 0xEA);
inline constexpr ImU32 kButtonText = rgba(0xFF, 0xFF, 0xFF);
inline constexpr ImU32 kArrow = rgba(0xE1, 0xE8, 0xF5);
inline constexpr ImU32 kArrowHovered = rgba(0xD2, 0xDD, 0xF1);
inline constexpr ImU32 kField = rgba(0xFF, 0xFF, 0xFF);
inline constexpr ImU32 kFieldBorder = rgba(0xC8, 0xD2, 0xE1);
inline constexpr ImU32 kFieldDisabled = rgba(0xE9, 0xEE, 0xF5);
inline constexpr ImU32 kPanel = rgba(0xFF, 0xFF, 0xFF);
inline constexpr ImU32 kPanelBorder = rgba(0xD3, 0xDB, 0xE8);
inline constexpr ImU32 kShadow = rgba(0x0F, 0x17, 0x2A, 0x0A);
inline constexpr float kShadowSpread = 8;
inline constexpr ImU32 kOverlayDim = rgba(0x0F, 0x17, 0x2A, 0x8C);
inline constexpr ImU32 kOverlayCard = rgba(0x1E, 0x29, 0x3B, 0xF2);

inline constexpr float kRounding = 12;
inline constexpr float kPanelRounding = 18;
inline constexpr float kFieldInset = 14; // text starts this far inside a field

// Applies the palette and the shapes to ImGui's style.
void apply(ImGuiStyle& style);

} // namespace sabora::desktop::theme
