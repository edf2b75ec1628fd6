#pragma once
// The drawing pass over SDL_Renderer: each picture becomes an SDL texture, kept while the
// picture keeps being drawn, and is drawn with alpha blending into the rectangle it is given.
// Chart shapes go into the same draw list as ImGui rectangles, lines and text.
#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "app/platform/Pictures.h"
#include "hosts/desktop/Fonts.h"
#include "hosts/desktop/Sdl.h"
#include "hosts/shared/Driver.h"

namespace sabora::desktop {

class PictureLayer final : public DrawPass {
public:
    PictureLayer(SDL_Renderer* renderer, const FontSet& fonts)
        : m_renderer(renderer), m_fonts(fonts) {}

    // Starts a pass whose pictures go into `list`.
    void begin(ImDrawList* list);
    void drawPicture(const Picture& picture, const Rect& where) override;
    void fill(const FilledRect& rect) override;
    void line(const Line& line) override;
    void text(const TextAt& text) override;
    // After the frame is on screen: drops the textures of pictures this pass did not draw.
    void collect();

    const std::vector<DrawnPicture>& drawn() const { return m_drawn; }
    std::size_t cachedTextures() const { return m_cache.size(); }

private:
    struct Entry {
        const Picture* picture;
        std::uint64_t generation;
        const std::uint8_t* pixels;
        int width;
        int height;
        TexturePtr texture;
        bool used;
    };
    SDL_Texture* textureFor(const Picture& picture);

    SDL_Renderer* m_renderer;
    const FontSet& m_fonts;
    ImDrawList* m_list = nullptr;
    std::vector<Entry> m_cache;
    std::vector<DrawnPicture> m_drawn;
};

} // namespace sabora::desktop
