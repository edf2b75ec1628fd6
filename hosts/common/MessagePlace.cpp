/*
 * Finds the outermost ancestor of a widget and, if it is an opaque panel but no overlay, computes
 * its drop; widgets inside share that drop, so the box moves as one.
 */
#include "hosts/common/MessagePlace.h"

#include <algorithm>

namespace sabora {

float messageDrop(const Widget& widget) {
    const Widget* top = &widget;
    while (top->parent())
        top = top->parent();
    const auto* box = dynamic_cast<const Panel*>(top);
    if (!box || !box->opaque || box->overlay)
        return 0;
    const Rect& f = box->frame;
    return std::max(0.0f, static_cast<float>(kCanvasHeight) - kMessageMargin - (f.y + f.h));
}

Rect placed(const Widget& widget) {
    Rect where = widget.frame;
    where.y += messageDrop(widget);
    return where;
}

} // namespace sabora
