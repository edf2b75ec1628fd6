/*
 * Builds the videos screen around one load_videos controller: a dropdown of videos, a button that
 * opens the pick through redirectMe and one that calls FillVideos to load the list again.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/load_videos.h"

namespace sabora {

void buildVideosScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Videos");
    auto& c = screen.make<load_videos>(app);

    Column column(312, 90, 400, 14);
    label(screen, nullptr, "VideosScreen.Heading", "The lessons on video", column.row(48),
          TextStyle::centred(1.2f));
    // Starts with the placeholder alone, at index 0, so real videos are expected after it.
    c.VidsList =
        &dropdown(screen, nullptr, "load_videos.VidsList", {"Choose a video"}, column.row());
    column.skip(6);
    // No open button field: the first option stands for no video and opens nothing.
    button(screen, nullptr, "load_videos.redirectMe", "Watch", column.row(48),
           [&c] { c.redirectMe(); });
    button(screen, nullptr, "load_videos.FillVideos", "Load again", column.row(48),
           [&c] { c.FillVideos(); });
    refusedAddressNotice(screen);
    // Stored in the controller so that it can show the overlay while a request runs.
    c.LoadingScreen = &loadingOverlay(screen, "load_videos.LoadingScreen");
}

} // namespace sabora
