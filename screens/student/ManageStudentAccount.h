#pragma once
// The student home: linking to teachers, choosing one, and the buttons to the student screens.
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class ManageStudentAccount : public Controller {
public:
    using Controller::Controller;

    Button* FixBTN{};

    void start() override;

    void QuizzesAndMarks();
    void GuideAnswers();
    void CheckAnnouncements();
    void CheckSchedule();
    // The weekly timetable as text, day by day: the one way into screen 14.
    void WeeklyTimetable();
    void ViewResources();
    void GetLocations();
    void LoadVideos();
    void ContactUs();
};

} // namespace sabora
