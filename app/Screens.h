#pragma once
// The screen table: a row per screen with its number, its name and where its Back button
// leads. The name is also the enum value of the number and names the screen's layout builder,
// build<Name> (screens/Layouts.h, defined in screens/<area>/<Name>_layout.cpp), so the one list
// below gives the numbers, the names, the builders and the Back targets alike. A Back target of
// kBackByPanels means the screen's panel cases decide (screens/ScreenTable.cpp).
#include <cstddef>
#include <string_view>

// ROW(number, name, Back target)
#define SABORA_SCREEN_TABLE(ROW)                                                                   \
    ROW(0, StartScreen, StartScreen)                                                               \
    ROW(1, LoginScreen, StartScreen)                                                               \
    ROW(2, RegistrationScreen, kBackByPanels)                                                      \
    ROW(3, MarksScreen, StudentHomeScreen)                                                         \
    ROW(4, StaffMenuScreen, StartScreen)                                                           \
    ROW(5, AddStudentScreen, StaffMenuScreen)                                                      \
    ROW(6, EditStudentScreen, StaffMenuScreen)                                                     \
    ROW(7, ViewStudentScreen, kBackByPanels)                                                       \
    ROW(8, StudentHomeScreen, kBackByPanels)                                                       \
    ROW(9, GuideAnswersScreen, StudentHomeScreen)                                                  \
    ROW(10, PublishAnnouncementScreen, StaffMenuScreen)                                            \
    ROW(11, AnnouncementsScreen, StudentHomeScreen)                                                \
    ROW(12, PublishAnswersScreen, kBackByPanels)                                                   \
    ROW(13, PublishScheduleScreen, StaffMenuScreen)                                                \
    ROW(14, ScheduleScreen, StudentHomeScreen)                                                     \
    ROW(15, ResourcesScreen, StudentHomeScreen)                                                    \
    ROW(16, PublishResourceScreen, StaffMenuScreen)                                                \
    ROW(17, LocationsScreen, StudentHomeScreen)                                                    \
    ROW(18, PublishLocationScreen, StaffMenuScreen)                                                \
    ROW(19, GradesScreen, StaffMenuScreen)                                                         \
    ROW(20, VideosScreen, StudentHomeScreen)                                                       \
    ROW(21, ContactScreen, StudentHomeScreen)                                                      \
    ROW(22, ForgotPasswordScreen, StartScreen)                                                     \
    ROW(23, AllMarksScreen, StudentHomeScreen)                                                     \
    ROW(24, MarkSheetScreen, StaffMenuScreen)

namespace sabora {

enum ScreenNumber : int {
#define SABORA_SCREEN_NUMBER(number, name, back) name = number,
    SABORA_SCREEN_TABLE(SABORA_SCREEN_NUMBER)
#undef SABORA_SCREEN_NUMBER
};

// Back on a screen with this target runs the screen's panel cases.
inline constexpr int kBackByPanels = -1;

struct ScreenInfo {
    ScreenNumber number;
    std::string_view name;
    int backTo; // a screen number, or kBackByPanels
};

inline constexpr ScreenInfo kScreens[] = {
#define SABORA_SCREEN_INFO(number, name, back) {name, #name, back},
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

} // namespace sabora
