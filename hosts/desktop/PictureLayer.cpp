/*
 * Turns pictures, rectangles, lines and texts into commands on one ImGui draw list, with a cache
 * of SDL textures behind the pictures. A pass runs from begin, which supplies the list, to
 * collect, which sweeps the cache and lets the list go; outside a pass nothing is drawn. The
 * record of drawn pictures outlives collect, until the next begin.
 */
#include "hosts/desktop/PictureLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace sabora::desktop {
namespace {

bool wellFormed(const Picture& p) {
    // A 2 by 3 picture must hold exactly 24 bytes; with fewer, the texture upload would read past
    // the end.
    return p.width > 0 && p.height > 0 &&
           p.rgba.size() ==
               static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4;
}

ImU32 imColour(const Colour& c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

} // namespace

void PictureLayer::begin(ImDrawList* list) {
    m_list = list;
    m_drawn.clear();
}

SDL_Texture* PictureLayer::textureFor(const Picture& picture) {
    // A changed generation, buffer or size misses here and gets a new texture; the stale entry
    // goes once a pass leaves it unused.
    for (auto& e : m_cache)
        if (e.picture == &picture && e.generation == picture.generation &&
            e.pixels == picture.rgba.data() && e.width == picture.width &&
            e.height == picture.height) {
            e.used = true;
            return e.texture.get();
        }
    // RGBA bytes in memory order, whatever the machine's byte order.
    TexturePtr texture(SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_STATIC, picture.width, picture.height));
    if (!texture)
        return nullptr;
    SDL_UpdateTexture(texture.get(), nullptr, picture.rgba.data(), picture.width * 4);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_Texture* raw = texture.get();
    m_cache.push_back({&picture, picture.generation, picture.rgba.data(), picture.width,
                       picture.height, std::move(texture), true});
    return raw;
}

void PictureLayer::drawPicture(const Picture& picture, const Rect& where) {
    // Recorded before the checks, so a picture that cannot be drawn is listed too.
    m_drawn.push_back({where, picture.width, picture.height});
    if (!m_list || !wellFormed(picture))
        return;
    if (SDL_Texture* texture = textureFor(picture))
        m_list->AddImage(static_cast<ImTextureID>(texture), ImVec2(where.x, where.y),
                         ImVec2(where.x + where.w, where.y + where.h));
}

void PictureLayer::fill(const FilledRect& rect) {
    if (m_list)
        m_list->AddRectFilled(ImVec2(rect.where.x, rect.where.y),
                              ImVec2(rect.where.x + rect.where.w, rect.where.y + rect.where.h),
                              imColour(rect.colour));
}

void PictureLayer::line(const Line& line) {
    if (m_list)
        m_list->AddLine(ImVec2(line.from.x, line.from.y), ImVec2(line.to.x, line.to.y),
                        imColour(line.colour), line.width);
}

void PictureLayer::text(const TextAt& text) {
    if (!m_list || text.text.empty() || !(text.size > 0))
        return;
    ImFont* font = m_fonts.pick(text.size, false);
    const char* begin = text.text.data();
    const char* end = begin + text.text.size();
    const float width = font->CalcTextSizeA(text.size, FLT_MAX, 0, begin, end).x;
    // With a width of 50 and x at 100, centred text starts at 75 and end-aligned text at 50.
    float x = text.at.x;
    if (text.align == TextAt::Align::Centre)
        x -= width / 2;
    else if (text.align == TextAt::Align::End)
        x -= width;
    // The given y is the middle of the line: size 20 at y 100 puts the top at 90.
    m_list->AddText(font, text.size, ImVec2(std::round(x), std::round(text.at.y - text.size / 2)),
                    imColour(text.colour), begin, end);
}

void PictureLayer::collect() {
    // Entries not marked since the last collect go; the rest lose their mark and must be drawn
    // again to stay.
    std::erase_if(m_cache, [](const Entry& e) { return !e.used; });
    for (auto& e : m_cache)
        e.used = false;
    m_list = nullptr;
}

} // namespace sabora::desktop
