/*
 * Runs one ImGui frame in steps that must come in order: begin opens it, paint fills it with the
 * screen's widgets and the app's own drawing, and render turns it into pixels. readPixels has to
 * follow render and come before the frame is presented, since SDL does not promise to keep the
 * back buffer after that. The picture layer gets its draw list inside paint and gives it up at the
 * end of render.
 */
#include "hosts/desktop/Canvas.h"

#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <stdexcept>

#include "app/App.h"
#include "hosts/desktop/Theme.h"

namespace sabora::desktop {
namespace {

ImGuiContextPtr makeContext(const theme::Palette& colours) {
    ImGuiContextPtr context(ImGui::CreateContext());
    ImGui::SetCurrentContext(context.get());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the window keeps no files of its own
    io.LogFilename = nullptr;
    theme::apply(ImGui::GetStyle(), colours);
    return context;
}

} // namespace

// The context is initialised before the fonts because GetIO needs the one makeContext has just
// made current.
Canvas::Canvas(SDL_Renderer* renderer, const RememberingShaper& shaper,
               const theme::Palette& colours)
    : m_renderer(renderer), m_colours(colours), m_context(makeContext(colours)),
      m_fonts(std::make_unique<FontSet>(*ImGui::GetIO().Fonts)), m_pictures(renderer, *m_fonts),
      m_painter(*m_fonts, shaper, colours) {
    if (!ImGui_ImplSDLRenderer_Init(renderer))
        throw std::runtime_error("cannot set up ImGui's SDL_Renderer backend");
    m_backend = true;
}

Canvas::~Canvas() {
    // The backend shuts down on the current context, which is still alive here: the members go
    // after this body.
    ImGui::SetCurrentContext(m_context.get());
    if (m_backend)
        ImGui_ImplSDLRenderer_Shutdown();
}

void Canvas::begin(double seconds, Input input) {
    ImGui::SetCurrentContext(m_context.get());
    ImGui_ImplSDLRenderer_NewFrame();
    if (input == Input::Own) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kCanvasWidth, kCanvasHeight);
        io.DisplayFramebufferScale = ImVec2(1, 1);
        // ImGui wants a positive time step, so a redraw with 0 seconds counts as a microsecond.
        io.DeltaTime = static_cast<float>(seconds > 1e-6 ? seconds : 1e-6);
    } else {
        ImGui_ImplSDL2_NewFrame();
    }
    if (input == Input::Script) {
        // Where the pointer rests must not change what a scripted screenshot shows.
        ImGuiIO& io = ImGui::GetIO();
        // ImGui takes this position as no pointer at all, so nothing is hovered.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        for (bool& down : io.MouseDown)
            down = false;
    }
    ImGui::NewFrame();
}

std::vector<InputAction> Canvas::paint(App& app) {
    return m_painter.paint(app.screen(), [&](ImDrawList* list) {
        m_pictures.begin(list);
        app.draw(m_pictures);
    });
}

void Canvas::render() {
    ImGui::Render();
    const ImVec4 bg = ImGui::ColorConvertU32ToFloat4(m_colours.background);
    SDL_SetRenderDrawColor(m_renderer, static_cast<Uint8>(bg.x * 255),
                           static_cast<Uint8>(bg.y * 255), static_cast<Uint8>(bg.z * 255), 255);
    SDL_RenderClear(m_renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    // Has to follow paint, whose draw calls mark the textures to keep.
    m_pictures.collect();
}

Pixels Canvas::readPixels() const {
    Pixels out;
    if (SDL_GetRendererOutputSize(m_renderer, &out.width, &out.height) != 0)
        return {};
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // A failed read gives an empty 0 by 0 result, not a partly filled one.
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                             out.width * 4) != 0)
        return {};
    for (std::size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 255; // the window is opaque, whatever the back buffer holds in alpha
    return out;
}

} // namespace sabora::desktop
