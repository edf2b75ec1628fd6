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
        void (MainMenu_Manager::*open)(); // the handler the widget is named after
    };
    static constexpr std::array<Hub, 9> kHubs{{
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
    // Three columns.
    std::size_t i = 0;
    const auto place = [&](std::string_view name, const char* text, std::function<void()> onClick) {
        const float x = 172 + static_cast<float>(i % 3) * 230;
        const float y = 120 + static_cast<float>(i / 3) * 72;
        ++i;
        button(screen, nullptr, "MainMenu_Manager." + std::string(name), text, {x, y, 210, 56},
               std::move(onClick));
    };
    for (const Hub& hub : kHubs)
        place(hub.handler, hub.caption, [&nav, hub] { (nav.*hub.open)(); });
    // Then the screens of the table that open from here.
    for (const ScreenInfo& s : kScreens)
        if (s.hubButton && s.backTo == StaffMenuScreen)
            place(hubButtonName(s), s.hubButton, [&nav, n = s.number] { nav.open(n); });

    auto& fixer = screen.make<ArabicTextFixer>(app);
    auto& menu = screen.make<AdminMenu>(app);
    menu.Fix = &fixButton(screen, "AdminMenu.Fix", fixer, {&greeting});
}

} // namespace sabora
