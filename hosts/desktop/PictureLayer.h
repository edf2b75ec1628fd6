#pragma once
// The drawing pass over SDL_Renderer: each picture becomes an SDL texture, kept while the
// picture keeps being drawn, and is drawn with alpha blending into the rectangle it is given.
#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "app/platform/Pictures.h"
#include "hosts/desktop/Sdl.h"
#include "hosts/shared/Driver.h"

namespace sabora::desktop {

class PictureLayer final : public DrawPass {
public:
    explicit PictureLayer(SDL_Renderer* renderer) : m_renderer(renderer) {}

    // Starts a pass whose pictures go into `list`.
    void begin(ImDrawList* list);
    void drawPicture(const Picture& picture, const Rect& where) override;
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
    ImDrawList* m_list = nullptr;
    std::vector<Entry> m_cache;
    std::vector<DrawnPicture> m_drawn;
};

} // namespace sabora::desktop
