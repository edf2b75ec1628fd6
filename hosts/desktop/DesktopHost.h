#pragma once
// The app in a window: every frame draws the current screen, feeds the user's input back into
// its widgets and runs the app's frame. Under a script it is the driver's host, with virtual
// frame time, plus the "shot FILE.png" command.
#include <SDL.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "hosts/desktop/Canvas.h"
#include "hosts/shared/PlatformDriverHost.h"

namespace sabora::desktop {

class DesktopHost final : public PlatformDriverHost {
public:
    DesktopHost(App& app, HostPlatform& platform, Canvas& canvas, SDL_Renderer* renderer,
                Canvas::Input input)
        : PlatformDriverHost(app, platform), m_canvas(canvas), m_renderer(renderer),
          m_input(input) {}

    // Runs frames of real duration until the window is closed.
    void runInteractive();
    bool closed() const { return m_closed; }

    // One frame: input from the last drawing, the app's frame, the picture on screen.
    void step(double seconds);
    // The current screen drawn afresh, without input or a frame, as pixels.
    Pixels redraw();

    void runFrame(double seconds) override;
    std::map<std::string, DriverCommand, std::less<>> commands() override;

private:
    void pumpEvents();
    std::string shot(std::string_view rest);

    Canvas& m_canvas;
    SDL_Renderer* m_renderer;
    Canvas::Input m_input;
    bool m_closed = false;
    bool m_vsync = false;
};

} // namespace sabora::desktop
