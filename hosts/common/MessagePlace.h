#pragma once
// Where a host shows a message box (a panel that covers what lies below, outside any other
// panel): at the foot of the screen, clear of the form and its buttons above, which a box in
// the middle would hide (the login's refusal over its Login button). A box lower than that
// stays where the layout put it. The page does the same in its style sheet.
#include "app/Widgets.h"

namespace sabora {

// The space left below a message box at the foot of the screen.
inline constexpr float kMessageMargin = 12;

// How far below its layout place a widget is shown: the drop of the message box that holds
// it (or that it is), else 0.
float messageDrop(const Widget& widget);

// The widget's frame moved by its drop.
Rect placed(const Widget& widget);

} // namespace sabora
