#include "app/Widgets.h"

namespace sabora {

bool Widget::visible() const {
    for (const Widget* w = this; w; w = w->parent())
        if (!w->shown())
            return false;
    return true;
}

void TextField::user_type(std::string typed) {
    text = std::move(typed);
    for (auto& handler : std::vector(on_change))
        handler();
}

std::string Dropdown::selected_text() const {
    if (selected < 0 || selected >= static_cast<int>(options.size()))
        return {};
    return options[selected];
}

void Dropdown::user_select(int index) {
    selected = index;
    for (auto& handler : std::vector(on_change))
        handler();
}

void Dropdown::clamp_selection() {
    if (selected >= static_cast<int>(options.size()))
        selected = options.empty() ? 0 : static_cast<int>(options.size()) - 1;
    if (selected < 0)
        selected = 0;
}

void Button::click() {
    // A copy: a handler may open another screen, which ends this one after the frame only,
    // but it may also add bindings.
    for (auto& handler : std::vector(on_click))
        handler();
}

void Chart::set_shapes(std::vector<Shape> shapes) {
    m_shapes = std::move(shapes);
    ++m_generation;
}

} // namespace sabora
