#pragma once
// Screen 14: the chosen teacher's weekly timetable as text, one label a day.
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class display_schedule : public Controller {
public:
    using Controller::Controller;

    // One label a day, in the order of the reply's day fields; each starts with its day's name.
    std::vector<Label*> weekDays;
    Panel* LoadingScreen{};

    static constexpr std::size_t kDays = 7;
    static constexpr const char* kNoLessons = "None";

    void start() override;

    void ReadSchedule();
    Task Read_Schedule();

    // The lessons of one non-empty day field as the label shows them after its day's name.
    static std::string dayText(const std::string& dayField);

private:
    // The labels' layout texts (the days' names): each answer is written after them afresh, so
    // a day always carries its name and a second answer replaces the first.
    std::vector<std::string> m_dayNames;
};

} // namespace sabora
