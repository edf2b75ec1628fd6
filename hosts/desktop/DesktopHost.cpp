#include "hosts/desktop/DesktopHost.h"

#include <imgui_impl_sdl.h>

#include "wire/Text.h"

namespace sabora::desktop {

void DesktopHost::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            m_closed = true;
    }
}

void DesktopHost::step(double seconds) {
    pumpEvents();
    m_canvas.begin(seconds, m_input);
    auto input = m_canvas.paint(m_app);
    m_canvas.render();
    // The frame starts with the input handlers, as the driver's commands would run them.
    for (auto& action : input)
        action();
    m_app.frame(seconds);
    // The window shows this frame's outcome on the next; the driver reads it at once.
    recordDrawing();
    SDL_RenderPresent(m_renderer);
}

Pixels DesktopHost::redraw() {
    m_canvas.begin(0, m_input);
    m_canvas.paint(m_app); // input is dropped: a picture is not a frame
    m_canvas.render();
    Pixels pixels = m_canvas.readPixels();
    SDL_RenderPresent(m_renderer);
    return pixels;
}

void DesktopHost::runInteractive() {
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double seconds = Driver::kFrameSeconds;
    while (!m_closed) {
        step(seconds);
        // Without a display-paced present, a frame still lasts about a 60th of a second rather
        // than spinning a core.
        const double spent =
            static_cast<double>(SDL_GetPerformanceCounter() - last) / ticksPerSecond;
        if (!m_vsync && spent < Driver::kFrameSeconds)
            SDL_Delay(static_cast<Uint32>((Driver::kFrameSeconds - spent) * 1000));
        const Uint64 now = SDL_GetPerformanceCounter();
        seconds = static_cast<double>(now - last) / ticksPerSecond;
        last = now;
    }
}

void DesktopHost::runFrame(double seconds) {
    giveNetworkTime();
    step(seconds);
}

std::map<std::string, DriverCommand, std::less<>> DesktopHost::commands() {
    return {{"shot", [this](std::string_view rest) { return shot(rest); }}};
}

std::string DesktopHost::shot(std::string_view rest) {
    const std::string file(trimBlanks(rest));
    if (file.empty())
        return "! shot needs a file name";
    if (auto error = writePng(redraw(), file))
        return "! " + *error;
    return "ok";
}

} // namespace sabora::desktop
