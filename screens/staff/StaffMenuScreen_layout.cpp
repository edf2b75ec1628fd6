/*
 * Builds the staff menu: a title, a log-out button, a greeting and a grid of nine buttons, each
 * bound to a MainMenu_Manager member function. The navigation controller made first is passed to
 * both the log-out button and the grid. A separate AdminMenu controller receives the fix button.
 */
#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/AdminMenu.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildStaffMenuScreen(Screen& screen, App& app) {
    using namespace layout;
    auto& nav = navigation(screen, app);
    title(screen, "Staff menu");
    logOutButton(screen, nav);

    const TextStyle centred = TextStyle::centred();
    auto& greeting = label(screen, nullptr, "StaffMenuScreen.Greeting", "لوحة المساعدين",
                           {262, 64, 500, 36}, centred);

    // The size is written out, so a new row needs a larger number or the code does not compile.
    // With fewer rows than the size, the remaining entries would be value-initialised, with no
    // function to call.
    static constexpr std::array<HubButton<MainMenu_Manager>, 9> kHubs{{
        {"AddStudent", "Add student", &MainMenu_Manager::AddStudent},
        {"UpdateStudent", "Edit student", &MainMenu_Manager::UpdateStudent},
        {"ViewStudent", "View student", &MainMenu_Manager::ViewStudent},
        {"UploadGrades", "Enter marks", &MainMenu_Manager::UploadGrades},
        {"AddAnnouncement", "Announcements", &MainMenu_Manager::AddAnnouncement},
        {"AddGuideAnswer", "Answer keys", &MainMenu_Manager::AddGuideAnswer},
        {"UpdateSchedule", "Schedule", &MainMenu_Manager::UpdateSchedule},
        {"UploadResources", "Resources", &MainMenu_Manager::UploadResources},
        {"UploadLocations", "Locations", &MainMenu_Manager::UploadLocations},
    }};
    hubGrid(screen, nullptr, nav, "MainMenu_Manager.", kHubs, StaffMenuScreen, {172, 120, 210, 56},
            230, 72);

    auto& fixer = screen.make<ArabicTextFixer>(app);
    auto& menu = screen.make<AdminMenu>(app);
    // The greeting is the one label in the fixer's list; the title and the button captions are not
    // handed over.
    menu.Fix = &fixButton(screen, "AdminMenu.Fix", fixer, {&greeting});
}

} // namespace sabora
