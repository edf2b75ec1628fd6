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
    // `shaped`: the app's shaper, for the logical text of what the app shaped (see Mirror).
    WebHost(App& app, ElementSink& sink, const RememberingShaper* shaped = nullptr)
        : m_app(app), m_mirror(sink, shaped) {}

    // One frame of `seconds`: the input since the last frame first, as the driver's commands.
    // A tap that came after typing or a pick in the same batch (Enter in a field, autofill then
    // a tap) waits for the next frame, so that the screen's per-frame checks have seen the
    // typing first, as they would between a person's keystrokes and taps.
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

    struct Input {
        bool tap; // a tap waits for the frame after typing (see frame())
        std::function<void()> apply;
    };

    App& m_app;
    Mirror m_mirror;
    std::vector<Input> m_input;
};

} // namespace sabora::web
