#pragma once
// The one door through which a host's input reaches the widgets: a tap, typed text or a picked
// option, handed over as plain values. Only a widget the user can reach takes it: one that is
// visible (it and every panel above shown) and interactable. A refused input changes nothing
// and runs no binding; the outcome says why, so that each host can answer or drop it as it
// likes. Hosts hand input over before the app's frame, so its handlers run first in the frame.
#include <string>

namespace sabora {

class Widget;

namespace input {

// In the order of the checks: the first that fails is the outcome.
enum class Outcome {
    Taken,
    NoWidget,        // nothing to reach (no widget by that name, or one of a tree now gone)
    WrongKind,       // not a button, a text field or a dropdown, as the input needs
    NoOption,        // the index lies outside the dropdown's options
    Hidden,          // it or a panel above it is not shown
    NotInteractable, // shown, but switched off
};

// A tap on a button: its click bindings run.
Outcome tap(Widget* widget);
// Typing into a text field: its text becomes `text` and its change bindings run.
Outcome type(Widget* widget, std::string text);
// Picking option `index` of a dropdown: the selected index changes and its change bindings run.
Outcome select(Widget* widget, long index);

} // namespace input
} // namespace sabora
