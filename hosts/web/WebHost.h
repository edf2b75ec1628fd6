#pragma once
// The app in a browser page: each animation frame applies the page's input, runs the app's
// frame and mirrors the outcome into the page's elements.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "hosts/web/Mirror.h"

namespace sabora::web {

class WebHost {
public:
    WebHost(App& app, ElementSink& sink) : m_app(app), m_mirror(sink) {}

    // One frame of `seconds`: the input since the last frame first, as the driver's commands.
    void frame(double seconds);

    // Input from the page, for the element `id` of the tree `generation`. It is handed to the
    // core's input door (app/Input.h) at the start of the next frame, which takes it only for a
    // widget the user can reach; an element of an older tree names no widget any more.
    void type(std::uint32_t generation, int id, std::string text);
    void select(std::uint32_t generation, int id, int index);
    void click(std::uint32_t generation, int id);

    const Mirror& mirror() const { return m_mirror; }

private:
    void draw();

    App& m_app;
    Mirror m_mirror;
    std::vector<std::function<void()>> m_input;
};

} // namespace sabora::web
