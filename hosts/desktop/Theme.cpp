/*
 * Chooses between two constant palettes and writes the choice into ImGui's style. The decision
 * depends only on two strings, which a thin wrapper reads from the environment. The returned
 * references point to constants with static lifetime, so callers may keep them.
 */
#include "hosts/desktop/Theme.h"

#include <cstdlib>
#include <string_view>

namespace sabora::desktop::theme {
namespace {

// The palette packs a colour into 32 bits, while ImGui's style holds four floats.
ImVec4 colour(ImU32 c) {
    return ImGui::ColorConvertU32ToFloat4(c);
}

} // namespace

const Palette& chosenPalette(const char* saboraTheme, const char* gtkTheme) {
    // An empty value counts as unset. Any other value settles the matter without looking at GTK's:
    // "Dark" gives light, since the match is exact.
    if (saboraTheme && *saboraTheme)
        return std::string_view(saboraTheme) == "dark" ? kDark : kLight;
    if (gtkTheme && std::string_view(gtkTheme).ends_with(":dark"))
        return kDark;
    return kLight;
}

const Palette& preferredPalette() {
    return chosenPalette(std::getenv("SABORA_THEME"), std::getenv("GTK_THEME"));
}

void apply(ImGuiStyle& style, const Palette& p) {
    // Starting from ImGui's defaults discards earlier changes to the style, so adjustments such as
    // scaling must follow this call. Colours not listed below keep ImGui's default.
    style = ImGuiStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.FrameRounding = kRounding;
    style.PopupRounding = kRounding;
    style.GrabRounding = kRounding;
    style.FrameBorderSize = 1;
    style.PopupBorderSize = 1;
    style.ItemSpacing = ImVec2(8, 6);
    style.FramePadding = ImVec2(kFieldInset, 8);
    style.DisabledAlpha = 1.0f; // disabled widgets get their own colours instead of fading

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(p.text);
    c[ImGuiCol_TextDisabled] = colour(p.placeholder);
    c[ImGuiCol_WindowBg] = colour(p.background);
    c[ImGuiCol_PopupBg] = colour(p.panel);
    c[ImGuiCol_Border] = colour(p.fieldBorder);
    c[ImGuiCol_BorderShadow] = colour(rgba(0, 0, 0, 0));
    c[ImGuiCol_FrameBg] = colour(p.field);
    c[ImGuiCol_FrameBgHovered] = colour(p.fieldHovered);
    // A field being pressed or edited returns to its resting colour, dropping the hover tint.
    c[ImGuiCol_FrameBgActive] = colour(p.field);
    c[ImGuiCol_Button] = colour(p.button);
    c[ImGuiCol_ButtonHovered] = colour(p.buttonHovered);
    c[ImGuiCol_ButtonActive] = colour(p.buttonPressed);
    c[ImGuiCol_Header] = colour(p.header);
    c[ImGuiCol_HeaderHovered] = colour(p.headerHovered);
    c[ImGuiCol_HeaderActive] = colour(p.headerActive);
    c[ImGuiCol_TextSelectedBg] = colour(p.textSelected);
    c[ImGuiCol_NavHighlight] = colour(p.button);
    c[ImGuiCol_ScrollbarBg] = colour(rgba(0, 0, 0, 0));
    c[ImGuiCol_ScrollbarGrab] = colour(p.fieldBorder);
}

} // namespace sabora::desktop::theme
