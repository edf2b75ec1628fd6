#pragma once
// The 23 numbered screens. Their names, layouts and Back rules are the rows of the screen
// table (screens/ScreenTable.h).

namespace sabora {

enum ScreenNumber : int {
    StartScreen = 0,
    LoginScreen = 1,
    RegistrationScreen = 2,
    MarksScreen = 3,
    StaffMenuScreen = 4,
    AddStudentScreen = 5,
    EditStudentScreen = 6,
    ViewStudentScreen = 7,
    StudentHomeScreen = 8,
    GuideAnswersScreen = 9,
    PublishAnnouncementScreen = 10,
    AnnouncementsScreen = 11,
    PublishAnswersScreen = 12,
    PublishScheduleScreen = 13,
    ScheduleScreen = 14,
    ResourcesScreen = 15,
    PublishResourceScreen = 16,
    LocationsScreen = 17,
    PublishLocationScreen = 18,
    GradesScreen = 19,
    VideosScreen = 20,
    ContactScreen = 21,
    ForgotPasswordScreen = 22,
};

inline constexpr int kScreenCount = 23;

inline constexpr bool isScreenNumber(int n) {
    return n >= 0 && n < kScreenCount;
}

} // namespace sabora
