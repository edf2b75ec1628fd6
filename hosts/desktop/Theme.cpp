#include "hosts/desktop/Theme.h"

namespace sabora::desktop::theme {
namespace {

ImVec4 colour(ImU32 c) {
    return ImGui::ColorConvertU32ToFloat4(c);
}

} // namespace

void apply(ImGuiStyle& style) {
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
    c[ImGuiCol_Text] = colour(kText);
    c[ImGuiCol_TextDisabled] = colour(kPlaceholder);
    c[ImGuiCol_WindowBg] = colour(kBackground);
    c[ImGuiCol_PopupBg] = colour(kPanel);
    c[ImGuiCol_Border] = colour(kFieldBorder);
    c[ImGuiCol_BorderShadow] = colour(rgba(0, 0, 0, 0));
    c[ImGuiCol_FrameBg] = colour(kField);
    c[ImGuiCol_FrameBgHovered] = colour(rgba(0xF7, 0xF9, 0xFD));
    c[ImGuiCol_FrameBgActive] = colour(kField);
    c[ImGuiCol_Button] = colour(kButton);
    c[ImGuiCol_ButtonHovered] = colour(kButtonHovered);
    c[ImGuiCol_ButtonActive] = colour(kButtonPressed);
    c[ImGuiCol_Header] = colour(rgba(0xDC, 0xE6, 0xF8));
    c[ImGuiCol_HeaderHovered] = colour(rgba(0xE8, 0xEF, 0xFB));
    c[ImGuiCol_HeaderActive] = colour(rgba(0xCF, 0xDD, 0xF6));
    c[ImGuiCol_TextSelectedBg] = colour(rgba(0xBF, 0xD3, 0xF7));
    c[ImGuiCol_NavHighlight] = colour(kButton);
    c[ImGuiCol_ScrollbarBg] = colour(rgba(0, 0, 0, 0));
    c[ImGuiCol_ScrollbarGrab] = colour(kFieldBorder);
}

} // namespace sabora::desktop::theme
