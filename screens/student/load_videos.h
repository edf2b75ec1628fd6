/*
 * Binds the inherited list behaviour to kVideoRules and owns the record list that filling and
 * opening share with the dropdown.
 */
#pragma once
// Screen 20: the chosen teacher's videos.
#include "screens/student/LinkList.h"

namespace sabora {

class load_videos : public LinkList {
public:
    load_videos(App& app, Screen& screen) : LinkList(app, screen, kVideoRules) {}

    RecordList rec;
    Dropdown* VidsList{};
    Panel* LoadingScreen{};

    void start() override;

    void FillVideos();
    void redirectMe();

    Task Fill_Videos();
};

} // namespace sabora
