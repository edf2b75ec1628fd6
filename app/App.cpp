#include "app/App.h"

#include "app/Screens.h"

namespace sabora {

App::App(Platform& platform, Settings settings, ScreenBuilder builder)
    : m_platform(platform), m_settings(std::move(settings)), m_builder(std::move(builder)),
      m_backend(platform.http, platform.log, m_clock, m_settings.ServerBaseAddress()) {
    show(StartScreen);
}

App::~App() = default;

void App::open(int screen) {
    m_pending = screen;
}

void App::show(int screen) {
    if (!isScreenNumber(screen)) {
        m_platform.log.write("no screen " + std::to_string(screen) + "; opening screen 0");
        screen = StartScreen;
    }
    // The old copy goes first, with its tasks and their requests.
    m_screen.reset();
    m_screen = std::make_unique<Screen>(screen, [this](const std::string& text) {
        ++m_taskFailures;
        m_platform.log.write(text);
    });
    m_builder(*m_screen, *this);
    m_screen->start();
    m_checkedSinceShown = false;
}

void App::frame(double seconds) {
    m_clock.seconds = seconds;
    m_platform.http.poll();
    m_screen->update();
    m_checkedSinceShown = true;
    m_clock.resuming = true;
    m_screen->tasks().resume();
    // Opening actions may open yet another screen; a bound keeps a loop of them finite.
    for (int hops = 0; m_pending && hops < kScreenCount; ++hops) {
        const int next = *m_pending;
        m_pending.reset();
        show(next);
    }
    m_pending.reset();
    ++m_clock.frame;
    m_clock.resuming = false;
}

bool App::firstTime(std::string_view what) {
    return m_done.emplace(what).second;
}

void App::draw(DrawPass& pass) {
    m_screen->draw(pass);
}

bool App::settled() const {
    // A screen whose per-frame checks have not run yet may still start work (the probe of
    // screen 0 does), so it is not settled.
    return m_checkedSinceShown && m_platform.http.inFlight() == 0 && m_screen->tasks().size() == 0;
}

} // namespace sabora
