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

    struct Hub {
        const char* handler;
        const char* caption;
        void (MainMenu_Manager::*open)(); // the handler the widget is named after, or
        int screen = -1;                  // only the screen the button opens
    };
    static constexpr std::array<Hub, 10> kHubs{{
        {"AddStudent", "Add student", &MainMenu_Manager::AddStudent},
        {"UpdateStudent", "Edit student", &MainMenu_Manager::UpdateStudent},
        {"ViewStudent", "View student", &MainMenu_Manager::ViewStudent},
        {"UploadGrades", "Enter marks", &MainMenu_Manager::UploadGrades},
        {"AddAnnouncement", "Announcements", &MainMenu_Manager::AddAnnouncement},
        {"AddGuideAnswer", "Answer keys", &MainMenu_Manager::AddGuideAnswer},
        {"UpdateSchedule", "Schedule", &MainMenu_Manager::UpdateSchedule},
        {"UploadResources", "Resources", &MainMenu_Manager::UploadResources},
        {"UploadLocations", "Locations", &MainMenu_Manager::UploadLocations},
        {"MarkSheet", "Mark sheet", nullptr, MarkSheetScreen},
    }};
    // Three columns.
    for (std::size_t i = 0; i < kHubs.size(); ++i) {
        const float x = 172 + static_cast<float>(i % 3) * 230;
        const float y = 120 + static_cast<float>(i / 3) * 72;
        const Hub hub = kHubs[i];
        button(screen, nullptr, std::string("MainMenu_Manager.") + hub.handler, hub.caption,
               {x, y, 210, 56},
               [&nav, hub] { hub.open ? (nav.*hub.open)() : nav.open(hub.screen); });
    }

    auto& fixer = screen.make<ArabicTextFixer>(app);
    auto& menu = screen.make<AdminMenu>(app);
    menu.Fix = &fixButton(screen, "AdminMenu.Fix", fixer, {&greeting});
}

} // namespace sabora
