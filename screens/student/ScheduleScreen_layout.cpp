/*
 * Builds the weekly timetable screen: one label for each day, a button that calls ReadSchedule
 * again and a loading overlay, all wired to one display_schedule controller.
 */
#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/display_schedule.h"

namespace sabora {

void buildScheduleScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Weekly timetable");
    auto& c = screen.make<display_schedule>(app);

    // The server sends the days from Saturday, the first school day of the week.
    static constexpr std::array<const char*, display_schedule::kDays> kDayNames{
        "Saturday: ", "Sunday: ", "Monday: ", "Tuesday: ", "Wednesday: ", "Thursday: ", "Friday: "};
    Column column(32, 72, 960, 6);
    // Labels are pushed in day order, so weekDays[0] is Saturday and weekDays[6] is Friday. kDays
    // fixes the array's size, and each entry needs a text, because a left-out one would be a null
    // pointer.
    for (std::size_t d = 0; d < kDayNames.size(); ++d)
        c.weekDays.push_back(&label(screen, nullptr,
                                    "display_schedule.weekDays[" + std::to_string(d) + "]",
                                    kDayNames[d], column.row(52)));
    button(screen, nullptr, "display_schedule.ReadSchedule", "Load again", {412, 490, 200, 44},
           [&c] { c.ReadSchedule(); });
    c.LoadingScreen = &loadingOverlay(screen, "display_schedule.LoadingScreen");
}

} // namespace sabora
