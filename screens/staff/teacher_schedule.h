#pragma once
// Screen 13: publishes the address of the teacher's schedule. The screen also holds the
// picture viewer (Upload_Images).
#include "screens/staff/Publisher.h"

namespace sabora {

class teacher_schedule : public Publisher {
public:
    using Publisher::Publisher;

    Button* saveBtn{};
    Panel* DonePanel{};
    TextField* ScheduleAddress{};
    Button* Fix{};
    Panel* LoadingScreen{};

    void start() override;

    void Check_Interactability();
    void UploadSchedule();
    void ShowPanel(Panel* MyPanel);

    Task Update_Schedule();
};

} // namespace sabora
