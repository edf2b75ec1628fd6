#include "hosts/common/LabelRoom.h"

#include <algorithm>

namespace sabora {
namespace {

// The space kept free above the widget that stops a label's text.
constexpr float kGap = 4;
// The space kept free inside the bottom of a panel that holds the label.
constexpr float kPanelInset = 10;

// The panel a widget is drawn on: the nearest one above it that covers what lies below.
const Panel* layerOf(const Widget& widget) {
    for (const Panel* p = widget.parent(); p; p = p->parent())
        if (p->opaque || p->overlay)
            return p;
    return nullptr;
}

// A panel shows nothing of its own where it holds no widgets; an empty label shows nothing.
bool showsSomething(const Widget& widget) {
    if (!widget.visible() || widget.kind() == WidgetKind::Panel)
        return false;
    if (widget.kind() == WidgetKind::Label)
        return !static_cast<const Label&>(widget).text.empty();
    return true;
}

bool sideBySide(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w;
}

} // namespace

float roomBottom(const Label& label, const std::vector<Widget*>& widgets) {
    const Rect& own = label.frame;
    const Panel* layer = layerOf(label);
    float bottom =
        layer ? layer->frame.y + layer->frame.h - kPanelInset : static_cast<float>(kCanvasHeight);
    for (const Widget* w : widgets) {
        if (w == &label || layerOf(*w) != layer || !showsSomething(*w))
            continue;
        if (w->frame.y > own.y && sideBySide(w->frame, own))
            bottom = std::min(bottom, w->frame.y - kGap);
    }
    return std::max(bottom, own.y + own.h);
}

} // namespace sabora
