// `sabora` with a window: SDL2, SDL_Renderer and Dear ImGui around the app.
#include <SDL.h>
#include <imgui_impl_sdl.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <random>
#include <string_view>

#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/Theme.h"
#include "hosts/shared/Launch.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

using namespace desktop;

constexpr const char* kNoDisplay =
    "sabora: no display found; use `sabora --headless` to run without a window, or "
    "`xvfb-run sabora` for a virtual display";

bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// SDL falls back to drivers that draw nowhere when no display answers; unless asked for by
// name, that is no display at all.
bool drawsNowhere() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (asked && *asked))
        return !driver;
    const std::string_view name(driver);
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

// ImGui's SDL2 platform backend for one window, shut down before its context goes.
class ImGuiSdlInput {
public:
    explicit ImGuiSdlInput(SDL_Window* window) : m_ok(ImGui_ImplSDL2_InitForSDLRenderer(window)) {}
    ~ImGuiSdlInput() {
        if (m_ok)
            ImGui_ImplSDL2_Shutdown();
    }
    ImGuiSdlInput(const ImGuiSdlInput&) = delete;
    ImGuiSdlInput& operator=(const ImGuiSdlInput&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

RendererPtr makeRenderer(SDL_Window* window, bool vsync) {
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    RendererPtr renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync));
    if (!renderer) // no GPU driver: the software renderer draws the same picture
        renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    return renderer;
}

// Shows the log that the push listener works, as a real push service would at start.
std::string randomToken() {
    std::random_device device;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string token = "desktop-";
    for (int i = 0; i < 32; ++i)
        token += "0123456789abcdef"[hex(device)];
    return token;
}

int drive(Driver& driver, DesktopHost& host, std::istream& script) {
    std::string line;
    while (!driver.quitRequested() && !host.closed() && std::getline(script, line))
        if (auto answer = driver.execute(line))
            std::cout << *answer << std::endl; // flushed at once: a caller may wait on it
    if (host.closed() && !driver.quitRequested()) {
        std::cerr << "sabora: the window was closed before the script ended\n";
        return 1;
    }
    return 0;
}

// Only the kinds of display the environment names are tried, so a missing one is reported by
// us, in one line, rather than by a library probing for it.
void chooseVideoDrivers() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string drivers;
    if (wayland && *wayland)
        drivers = "wayland";
    if (x11 && *x11)
        drivers += drivers.empty() ? "x11" : ",x11";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

int run(const LaunchOptions& options, std::ifstream* script) {
    chooseVideoDrivers();
    SdlSubsystems video(SDL_INIT_VIDEO);
    if (!video.ok()) {
        std::cerr << kNoDisplay << " (" << SDL_GetError() << ")\n";
        return 1;
    }
    if (drawsNowhere()) {
        std::cerr << kNoDisplay << "\n";
        return 1;
    }
    WindowPtr window(SDL_CreateWindow("Sabora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      kCanvasWidth, kCanvasHeight, SDL_WINDOW_SHOWN));
    if (!window) {
        std::cerr << "sabora: cannot open a window: " << SDL_GetError() << "\n";
        return 1;
    }
    // A script runs its frames as fast as they come; a person gets the display's pace.
    RendererPtr renderer = makeRenderer(window.get(), !script);
    if (!renderer) {
        std::cerr << "sabora: cannot draw in the window: " << SDL_GetError() << "\n";
        return 1;
    }
    HostPlatform platform(options.logFile,
                          script ? HostPlatform::Opening::Record : HostPlatform::Opening::Launch);
    App app(platform.platform, options.settings, buildScreen);
    Canvas canvas(renderer.get(), platform.shaper, theme::preferredPalette());
    ImGuiSdlInput input(window.get());
    if (!input.ok()) {
        std::cerr << "sabora: cannot read input from the window\n";
        return 1;
    }
    DesktopHost host(app, platform, canvas, renderer.get(),
                     script ? Canvas::Input::Script : Canvas::Input::Window);
    platform.push.raiseToken(randomToken());
    if (script) {
        Driver driver(app, host);
        return drive(driver, host, *script);
    }
    host.runInteractive();
    return 0;
}

} // namespace

int runDesktop(const LaunchOptions& options) {
    std::ifstream script;
    if (!openScript(options, script))
        return 2;
    if (!displayNamed()) {
        std::cerr << kNoDisplay << "\n";
        return 1;
    }
    try {
        return run(options, options.scriptFile ? &script : nullptr);
    } catch (const std::exception& e) {
        std::cerr << "sabora: " << e.what() << "\n";
        return 1;
    }
}

} // namespace sabora
