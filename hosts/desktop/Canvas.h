#pragma once
// Dear ImGui over one SDL_Renderer (a window's, or a surface's in tests): the fonts, the
// look, the renderer of the widget tree and the drawing pass. One Canvas per renderer.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/Fonts.h"
#include "hosts/desktop/PictureLayer.h"
#include "hosts/desktop/Sdl.h"
#include "hosts/desktop/Theme.h"
#include "hosts/desktop/WidgetPainter.h"

namespace sabora {
class App;
} // namespace sabora

namespace sabora::desktop {

// RGBA, 8 bits a channel, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class Canvas {
public:
    // Throws std::runtime_error when the fonts or the renderer backend cannot be set up.
    Canvas(SDL_Renderer* renderer, const RememberingShaper& shaper,
           const theme::Palette& colours = theme::kLight);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    enum class Input {
        Own,    // no platform backend: display size, time and input come through io()
        Window, // ImGui's SDL2 backend reads the window's keyboard and pointer
        Script, // the window's backend, but the pointer left out: a script alone acts
    };
    // Starts an ImGui frame.
    void begin(double seconds, Input input);
    // Draws the app's current screen and its drawing pass; returns the input found.
    std::vector<InputAction> paint(App& app);
    // Renders what was painted into the renderer's target (not presented).
    void render();

    Pixels readPixels() const;
    const std::vector<DrawnPicture>& drawn() const { return m_pictures.drawn(); }
    const PictureLayer& pictures() const { return m_pictures; }
    ImGuiIO& io() { return ImGui::GetIO(); }
    ImGuiContext* context() const { return m_context.get(); }

private:
    SDL_Renderer* m_renderer;
    const theme::Palette& m_colours;
    ImGuiContextPtr m_context;
    std::unique_ptr<FontSet> m_fonts;
    bool m_backend = false;
    PictureLayer m_pictures;
    WidgetPainter m_painter;
};

// Writes the pixels as a PNG file; an error text when that fails.
std::optional<std::string> writePng(const Pixels& pixels, const std::string& file);

} // namespace sabora::desktop
