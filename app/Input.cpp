#include "app/Input.h"

#include <optional>

#include "app/Widgets.h"

namespace sabora::input {
namespace {

// What a widget that is not of the input's kind gets: checked first, so it is named as such
// even when hidden.
Outcome notOfKind(const Widget* widget) {
    return widget ? Outcome::WrongKind : Outcome::NoWidget;
}

// Why the user cannot reach the widget now; nothing when it can.
template <class W> std::optional<Outcome> unreachable(const W& widget) {
    if (!widget.visible())
        return Outcome::Hidden;
    if (!widget.interactable)
        return Outcome::NotInteractable;
    return std::nullopt;
}

} // namespace

Outcome tap(Widget* widget) {
    auto* button = dynamic_cast<Button*>(widget);
    if (!button)
        return notOfKind(widget);
    if (auto refused = unreachable(*button))
        return *refused;
    button->click();
    return Outcome::Taken;
}

Outcome type(Widget* widget, std::string text) {
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field)
        return notOfKind(widget);
    if (auto refused = unreachable(*field))
        return *refused;
    field->user_type(std::move(text));
    return Outcome::Taken;
}

Outcome select(Widget* widget, long index) {
    auto* dropdown = dynamic_cast<Dropdown*>(widget);
    if (!dropdown)
        return notOfKind(widget);
    if (index < 0 || index >= static_cast<long>(dropdown->options.size()))
        return Outcome::NoOption;
    if (auto refused = unreachable(*dropdown))
        return *refused;
    dropdown->user_select(static_cast<int>(index));
    return Outcome::Taken;
}

} // namespace sabora::input
