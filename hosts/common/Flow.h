#pragma once
// Where a host shows the cards of a feed (a panel that flows, Panel::flows): one under another
// from the feed's top, in tree order, each as tall as its text needs and never shorter than its
// frame, the layout's gap between two. A card hidden or showing nothing (empty labels) takes no
// room. The window lays them out with this; the page gets the gap and lets the browser stack
// them alike.
#include <functional>
#include <vector>

#include "app/Widgets.h"

namespace sabora {

// The gap the layout left between the feed's first two cards.
float flowGap(const Panel& feed);

// Whether a card takes room in its feed.
bool takesRoom(const Widget& card);

struct StackedCard {
    Widget* card;
    float top;    // in the canvas, before the feed scrolls
    float height; // the card's, grown to hold its labels' text
};

// How tall a label's text is at the size and width the host draws it at.
using TextHeight = std::function<float(const Label&)>;

// The cards that take room, stacked from the feed's top.
std::vector<StackedCard> stackCards(const Panel& feed, const TextHeight& textHeight);

} // namespace sabora
