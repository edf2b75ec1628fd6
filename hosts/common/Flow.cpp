/*
 * Works out where a feed's cards go in a single pass down its children. stackCards takes one gap
 * from the layout's frames, skips cards that takesRoom turns down, and grows the others to fit
 * their labels. Nested panels are walked recursively, and a hidden widget cuts off everything
 * below it. The widgets' own frames are only read; the results go into the returned list.
 */
#include "hosts/common/Flow.h"

#include <algorithm>

namespace sabora {
namespace {

// The labels of a card, the card itself when it is one.
void forEachLabel(const Widget& w, const std::function<void(const Label&)>& visit) {
    if (!w.shown())
        return;
    if (w.kind() == WidgetKind::Label)
        visit(static_cast<const Label&>(w));
    else if (w.kind() == WidgetKind::Panel)
        for (const Widget* child : static_cast<const Panel&>(w).children)
            forEachLabel(*child, visit);
}

} // namespace

float flowGap(const Panel& feed) {
    if (feed.children.size() < 2)
        return 0;
    const Rect& first = feed.children[0]->frame;
    // A first card at y 100 with height 40 and a second at 152 give 12; overlapping cards give 0.
    return std::max(0.0f, feed.children[1]->frame.y - (first.y + first.h));
}

bool takesRoom(const Widget& card) {
    if (!card.shown())
        return false;
    switch (card.kind()) {
    case WidgetKind::Label:
        return !static_cast<const Label&>(card).text.empty();
    case WidgetKind::Panel: {
        const auto& children = static_cast<const Panel&>(card).children;
        return std::any_of(children.begin(), children.end(),
                           [](const Widget* child) { return takesRoom(*child); });
    }
    default:
        return true;
    }
}

std::vector<StackedCard> stackCards(const Panel& feed, const TextHeight& textHeight) {
    std::vector<StackedCard> out;
    const float gap = flowGap(feed);
    float top = feed.frame.y;
    for (Widget* card : feed.children) {
        if (!takesRoom(*card))
            continue;
        float height = card->frame.h;
        forEachLabel(*card, [&](const Label& label) {
            // A label 10 below the card's top with text 50 tall needs 60, so a card of 40 grows to
            // 60.
            height = std::max(height, label.frame.y - card->frame.y + textHeight(label));
        });
        out.push_back({card, top, height});
        top += height + gap;
    }
    return out;
}

} // namespace sabora
