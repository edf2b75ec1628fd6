#pragma once
// The app core: the user context, the shown screen and the frame loop.
//
// A frame runs, in order: (input handlers, fed in by the host before frame()), every
// controller's per-frame check, one resumption of every ready task, the pending screen change.
// The host then draws.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/Backend.h"
#include "app/Screen.h"
#include "app/Settings.h"
#include "app/Task.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"

namespace sabora {

class App {
public:
    // Builds the layout of a screen number into a fresh screen.
    using ScreenBuilder = std::function<void(Screen&, App&)>;

    App(Platform& platform, Settings settings, ScreenBuilder builder);
    ~App();

    void frame(double seconds);
    void draw(DrawPass& pass);

    // Opening is deferred to the end of the frame; the last call in a frame wins.
    void open(int screen);
    int shownScreen() const { return m_screen->number(); }
    Screen& screen() { return *m_screen; }

    // No request in flight and no task left: every task still alive is about to take a step.
    bool settled() const;

    // True the first time it is asked for `what` in this run: for what a run does once, such
    // as subscribing to push events, on a screen that can open many times.
    bool firstTime(std::string_view what);

    UserContext& user() { return m_user; }
    Platform& platform() { return m_platform; }
    const Settings& settings() const { return m_settings; }
    Backend& backend() { return m_backend; }
    const FrameClock& clock() const { return m_clock; }
    // Tasks that ended with an error in this run; the debug log has each one's text.
    std::size_t taskFailures() const { return m_taskFailures; }

private:
    void show(int screen);

    Platform& m_platform;
    Settings m_settings;
    ScreenBuilder m_builder;
    UserContext m_user;
    FrameClock m_clock;
    Backend m_backend;
    std::optional<int> m_pending;
    std::set<std::string, std::less<>> m_done;
    std::unique_ptr<Screen> m_screen;
    bool m_checkedSinceShown = false;
    std::size_t m_taskFailures = 0;
};

} // namespace sabora
