/*
 * Opening and refreshing run the same fill; a pick is opened from the records that fill received.
 */
#include "screens/student/load_videos.h"

namespace sabora {

void load_videos::start() {
    run(Fill_Videos());
}

void load_videos::FillVideos() {
    run(Fill_Videos());
}

void load_videos::redirectMe() {
    openPicked(*VidsList, rec);
}

Task load_videos::Fill_Videos() {
    return fill(*VidsList, rec, LoadingScreen);
}

} // namespace sabora
