#pragma once
// The app on the fake platform, driven by a scripted clock: every frame lasts exactly what the
// test says, so waits take frames, not real time.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/App.h"
#include "tests/support/FakePlatform.h"

namespace sabora::test {

inline constexpr double kFrame = 1.0 / 60;

class TestApp {
public:
    explicit TestApp(Settings settings = Settings(), App::ScreenBuilder builder = {});

    FakePlatform fake;
    App app;

    void frames(int count, double seconds = kFrame);
    // Frames of 1/60 s until `seconds` of frame time have passed.
    void run(double seconds);
    int screen() const { return app.shownScreen(); }

    template <class W> W& widget(std::string_view name) {
        auto* w = app.screen().find<W>(name);
        if (!w)
            throw std::runtime_error("no widget " + std::string(name) + " of that kind on screen " +
                                     std::to_string(screen()));
        return *w;
    }
    void click(std::string_view button) { widget<Button>(button).click(); }
    void type(std::string_view field, std::string text) {
        widget<TextField>(field).user_type(std::move(text));
    }
    void select(std::string_view dropdown, int index) {
        widget<Dropdown>(dropdown).user_select(index);
    }
    // Opens a screen the way a handler would and lets the frame end.
    void openScreen(int number);
    // Answers the latest probe of the start screen with success.
    void passProbe();
};

} // namespace sabora::test
