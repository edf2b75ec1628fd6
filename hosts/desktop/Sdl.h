/*
 * Ties SDL and ImGui resources to scopes: stateless deleters let the pointer aliases call the
 * matching destroy function, and a guard pairs subsystem start with shutdown. Destruction runs in
 * reverse order of declaration, so declare the guard first, then window, renderer and textures.
 */
#pragma once
// Owning handles for SDL and Dear ImGui resources: every one is released by its destructor.
#include <SDL.h>
#include <imgui.h>

#include <memory>

namespace sabora::desktop {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct ImGuiContextDeleter {
    void operator()(ImGuiContext* c) const { ImGui::DestroyContext(c); }
};

using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using ImGuiContextPtr = std::unique_ptr<ImGuiContext, ImGuiContextDeleter>;

// SDL_Init for one subsystem set, SDL_QuitSubSystem when it ends.
class SdlSubsystems {
public:
    // Failure is recorded, not thrown, so callers check ok() before using SDL.
    explicit SdlSubsystems(Uint32 flags) : m_flags(flags), m_ok(SDL_InitSubSystem(flags) == 0) {}
    ~SdlSubsystems() {
        // SDL counts starts per subsystem, so quitting after a failed one could release another
        // holder's count.
        if (m_ok)
            SDL_QuitSubSystem(m_flags);
    }
    // A copy would quit twice for one start.
    SdlSubsystems(const SdlSubsystems&) = delete;
    SdlSubsystems& operator=(const SdlSubsystems&) = delete;
    bool ok() const { return m_ok; }

private:
    Uint32 m_flags;
    bool m_ok;
};

} // namespace sabora::desktop
