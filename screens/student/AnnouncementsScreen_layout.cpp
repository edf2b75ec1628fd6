#include <string>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/announcements.h"
#include "screens/student/display_announcements.h"

namespace sabora {
namespace {

constexpr int kSlots = 10;
constexpr float kSlotWidth = 800;
constexpr Rect kFeed{112, 66, kSlotWidth + 24, kCanvasHeight - 66 - 10};

} // namespace

void buildAnnouncementsScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Announcements");
    auto& feed = screen.make<display_announcements>(app);

    // An announcement may run to a thousand characters: the slots grow with their text and the
    // feed scrolls, clear of the window's foot; its scroll bar sits right of the slots.
    auto& list = panel(screen, nullptr, "AnnouncementsScreen.Feed", kFeed, true);
    list.flows = true;
    Column column(kFeed.x, kFeed.y, kSlotWidth, 8);
    for (int i = 0; i < kSlots; ++i) {
        const std::string n = std::to_string(i);
        auto& card = panel(screen, &list, "display_announcements.announcements[" + n + "]",
                           column.row(44), true);
        feed.announcements.push_back(&card);
        // Replaced by the newest announcement when there is one.
        auto& slot = label(screen, &card, "display_announcements.texts[" + n + "]",
                           i == 0 ? "No announcements yet." : "", card.frame);
        feed.texts.push_back(&slot);
    }
    feed.LoadingScreen = &loadingOverlay(screen, "display_announcements.LoadingScreen");

    // The removal of old announcements runs unseen behind the feed: its overlay is an empty
    // panel, so housekeeping never hides the feed.
    auto& remover = screen.make<announcements>(app);
    remover.LoadingScreen = &panel(screen, nullptr, "announcements.LoadingScreen", {}, false);
    feed.obj = &remover;
}

} // namespace sabora
