#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/ManageStudentAccount.h"

namespace sabora {

void buildStudentHomeScreen(Screen& screen, App& app) {
    using namespace layout;
    auto& nav = navigation(screen, app);
    title(screen, "My teachers");
    auto& home = screen.make<ManageStudentAccount>(app);

    auto& operations = panel(screen, nullptr, "ManageStudentAccount.ChooseOperationPanel",
                             {0, 60, kCanvasWidth, 540}, true);
    nav.FirstPanel = &operations;

    struct Hub {
        const char* handler;
        const char* caption;
        void (ManageStudentAccount::*open)();
    };
    static constexpr std::array<Hub, 9> kHubs{{
        {"QuizzesAndMarks", "Marks", &ManageStudentAccount::QuizzesAndMarks},
        {"CheckAnnouncements", "Announcements", &ManageStudentAccount::CheckAnnouncements},
        {"CheckSchedule", "Schedule picture", &ManageStudentAccount::CheckSchedule},
        {"WeeklyTimetable", "Timetable", &ManageStudentAccount::WeeklyTimetable},
        {"GuideAnswers", "Answer keys", &ManageStudentAccount::GuideAnswers},
        {"ViewResources", "Resources", &ManageStudentAccount::ViewResources},
        {"LoadVideos", "Videos", &ManageStudentAccount::LoadVideos},
        {"GetLocations", "Locations", &ManageStudentAccount::GetLocations},
        {"ContactUs", "Contact us", &ManageStudentAccount::ContactUs},
    }};
    for (std::size_t i = 0; i < kHubs.size(); ++i) {
        const float x = 172 + static_cast<float>(i % 3) * 230;
        const float y = 140 + static_cast<float>(i / 3) * 80;
        const Hub hub = kHubs[i];
        button(screen, &operations, std::string("ManageStudentAccount.") + hub.handler, hub.caption,
               {x, y, 190, 60}, [&home, hub] { (home.*hub.open)(); });
    }

    const TextStyle centred = TextStyle::centred();
    auto& greeting = label(screen, &operations, "StudentHomeScreen.Greeting", "اختر ما تريد",
                           {262, 80, 500, 40}, centred);
    auto& fixer = screen.make<ArabicTextFixer>(app);
    home.FixBTN = &fixButton(screen, "ManageStudentAccount.FixBTN", fixer, {&greeting});
}

} // namespace sabora
