#pragma once
// The screen table: a row per screen with its number, its name and where its Back button
// leads. The name is also the enum value of the number and names the screen's layout builder,
// build<Name> (screens/Layouts.h, defined in screens/<area>/<Name>_layout.cpp), so the one list
// below gives the numbers, the names, the builders and the Back targets alike. A Back target of
// kBackByPanels means the screen's panel cases decide (screens/ScreenTable.cpp). A screen that a
// hub's button opens, beyond the hub's own buttons, names that button's caption: the hub its
// Back leads to shows the button after its own (the button is named after the screen, without
// "Screen"), so adding such a screen touches no hub.
#include <cstddef>
#include <string_view>

// ROW(number, name, Back target, hub button caption or nullptr)
#define SABORA_SCREEN_TABLE(ROW)                                                                   \
    ROW(0, StartScreen, StartScreen, nullptr)                                                      \
    ROW(1, LoginScreen, StartScreen, nullptr)                                                      \
    ROW(2, RegistrationScreen, kBackByPanels, nullptr)                                             \
    ROW(3, MarksScreen, StudentHomeScreen, nullptr)                                                \
    ROW(4, StaffMenuScreen, StartScreen, nullptr)                                                  \
    ROW(5, AddStudentScreen, StaffMenuScreen, nullptr)                                             \
    ROW(6, EditStudentScreen, StaffMenuScreen, nullptr)                                            \
    ROW(7, ViewStudentScreen, kBackByPanels, nullptr)                                              \
    ROW(8, StudentHomeScreen, kBackByPanels, nullptr)                                              \
    ROW(9, GuideAnswersScreen, StudentHomeScreen, nullptr)                                         \
    ROW(10, PublishAnnouncementScreen, StaffMenuScreen, nullptr)                                   \
    ROW(11, AnnouncementsScreen, StudentHomeScreen, nullptr)                                       \
    ROW(12, PublishAnswersScreen, kBackByPanels, nullptr)                                          \
    ROW(13, PublishScheduleScreen, StaffMenuScreen, nullptr)                                       \
    ROW(14, ScheduleScreen, StudentHomeScreen, nullptr)                                            \
    ROW(15, ResourcesScreen, StudentHomeScreen, nullptr)                                           \
    ROW(16, PublishResourceScreen, StaffMenuScreen, nullptr)                                       \
    ROW(17, LocationsScreen, StudentHomeScreen, nullptr)                                           \
    ROW(18, PublishLocationScreen, StaffMenuScreen, nullptr)                                       \
    ROW(19, GradesScreen, StaffMenuScreen, nullptr)                                                \
    ROW(20, VideosScreen, StudentHomeScreen, nullptr)                                              \
    ROW(21, ContactScreen, StudentHomeScreen, nullptr)                                             \
    ROW(22, ForgotPasswordScreen, StartScreen, nullptr)                                            \
    ROW(23, AllMarksScreen, StudentHomeScreen, "All my marks")                                     \
    ROW(24, MarkSheetScreen, StaffMenuScreen, "Mark sheet")

namespace sabora {

enum ScreenNumber : int {
#define SABORA_SCREEN_NUMBER(number, name, back, button) name = number,
    SABORA_SCREEN_TABLE(SABORA_SCREEN_NUMBER)
#undef SABORA_SCREEN_NUMBER
};

// Back on a screen with this target runs the screen's panel cases.
inline constexpr int kBackByPanels = -1;

struct ScreenInfo {
    ScreenNumber number;
    std::string_view name;
    int backTo;            // a screen number, or kBackByPanels
    const char* hubButton; // the caption of the button that opens it on its Back hub, or null
};

inline constexpr ScreenInfo kScreens[] = {
#define SABORA_SCREEN_INFO(number, name, back, button) {name, #name, back, button},
    SABORA_SCREEN_TABLE(SABORA_SCREEN_INFO)
#undef SABORA_SCREEN_INFO
};

inline constexpr int kScreenCount = static_cast<int>(std::size(kScreens));

// Rows are looked up by position: each must sit at its own number.
constexpr bool screenRowsInOrder() {
    for (int n = 0; n < kScreenCount; ++n)
        if (kScreens[n].number != n)
            return false;
    return true;
}
static_assert(screenRowsInOrder(), "a screen row out of its place");

inline constexpr bool isScreenNumber(int n) {
    return n >= 0 && n < kScreenCount;
}

// The name of a screen number; "Screen" for a number outside the table.
inline constexpr std::string_view screenName(int n) {
    return isScreenNumber(n) ? kScreens[n].name : std::string_view("Screen");
}

// The hubs that show such buttons: a caption on a screen whose Back leads elsewhere would show
// on no screen.
constexpr bool hubButtonsOnHubs() {
    for (const ScreenInfo& s : kScreens)
        if (s.hubButton && s.backTo != StudentHomeScreen && s.backTo != StaffMenuScreen)
            return false;
    return true;
}
static_assert(hubButtonsOnHubs(), "a hub button on a screen whose Back is no hub");

// The widget name of a hub's button that opens a screen of the table: the screen's name without
// "Screen" (MarkSheetScreen: "MarkSheet").
inline constexpr std::string_view hubButtonName(const ScreenInfo& s) {
    return s.name.substr(0, s.name.size() - std::string_view("Screen").size());
}

} // namespace sabora
