/*
 * Checks that stackCards lays the cards of a flowing panel from its top down, gives a card the
 * height its text needs, and leaves out both a card with an empty text and one that is not shown.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Screen.h"
#include "hosts/common/Flow.h"

namespace sabora {
namespace {

TEST(Flow, CardsStackFromTheTopGrownToTheirTextAndThoseShowingNothingTakeNoRoom) {
    Screen screen(11, {});
    auto& feed = screen.add<Panel>(nullptr, "feed");
    feed.frame = {112, 66, 824, 524};
    feed.flows = true;
    const char* texts[] = {"short", "long", "", "hidden", "last"};
    std::vector<Panel*> cards;
    for (int i = 0; i < 5; ++i) {
        auto& card = screen.add<Panel>(&feed, "card" + std::to_string(i));
        // Slots 44 high and 52 apart leave the gap of 8 that flowGap reads below.
        card.frame = {112, 66 + 52.0f * i, 800, 44};
        screen.add<Label>(&card, "text" + std::to_string(i), texts[i]).frame = card.frame;
        cards.push_back(&card);
    }
    cards[3]->set_shown(false);
    // A text needs 20 px a line and "long" five lines; one line sits in the card's 44.
    const auto stacked =
        stackCards(feed, [](const Label& label) { return label.text == "long" ? 120.0f : 20.0f; });
    EXPECT_EQ(flowGap(feed), 8);
    ASSERT_EQ(stacked.size(), 3u);
    EXPECT_EQ(stacked[0].card, cards[0]);
    EXPECT_EQ(stacked[0].top, 66);
    EXPECT_EQ(stacked[0].height, 44);
    EXPECT_EQ(stacked[1].card, cards[1]);
    EXPECT_EQ(stacked[1].top, 118);
    EXPECT_EQ(stacked[1].height, 120);
    EXPECT_EQ(stacked[2].card, cards[4]);
    // 118 + 120 + 8 = 246: the empty and the hidden card add neither height nor gap.
    EXPECT_EQ(stacked[2].top, 246);
}

} // namespace
} // namespace sabora
