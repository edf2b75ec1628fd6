#include "screens/ScreenTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/Screen.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

constexpr std::array<ScreenRow, kScreenCount> kScreens{{
    {StartScreen, "StartScreen", buildStartScreen, StartScreen},
    {LoginScreen, "LoginScreen", buildLoginScreen, StartScreen},
    {RegistrationScreen, "RegistrationScreen", buildRegistrationScreen, kBackByPanels},
    {MarksScreen, "MarksScreen", buildMarksScreen, StudentHomeScreen},
    {StaffMenuScreen, "StaffMenuScreen", buildStaffMenuScreen, StartScreen},
    {AddStudentScreen, "AddStudentScreen", buildAddStudentScreen, StaffMenuScreen},
    {EditStudentScreen, "EditStudentScreen", buildEditStudentScreen, StaffMenuScreen},
    {ViewStudentScreen, "ViewStudentScreen", buildViewStudentScreen, kBackByPanels},
    {StudentHomeScreen, "StudentHomeScreen", buildStudentHomeScreen, kBackByPanels},
    {GuideAnswersScreen, "GuideAnswersScreen", buildGuideAnswersScreen, StudentHomeScreen},
    {PublishAnnouncementScreen, "PublishAnnouncementScreen", buildPublishAnnouncementScreen,
     StaffMenuScreen},
    {AnnouncementsScreen, "AnnouncementsScreen", buildAnnouncementsScreen, StudentHomeScreen},
    {PublishAnswersScreen, "PublishAnswersScreen", buildPublishAnswersScreen, kBackByPanels},
    {PublishScheduleScreen, "PublishScheduleScreen", buildPublishScheduleScreen, StaffMenuScreen},
    {ScheduleScreen, "ScheduleScreen", buildScheduleScreen, StudentHomeScreen},
    {ResourcesScreen, "ResourcesScreen", buildResourcesScreen, StudentHomeScreen},
    {PublishResourceScreen, "PublishResourceScreen", buildPublishResourceScreen, StaffMenuScreen},
    {LocationsScreen, "LocationsScreen", buildLocationsScreen, StudentHomeScreen},
    {PublishLocationScreen, "PublishLocationScreen", buildPublishLocationScreen, StaffMenuScreen},
    {GradesScreen, "GradesScreen", buildGradesScreen, StaffMenuScreen},
    {VideosScreen, "VideosScreen", buildVideosScreen, StudentHomeScreen},
    {ContactScreen, "ContactScreen", buildContactScreen, StudentHomeScreen},
    {ForgotPasswordScreen, "ForgotPasswordScreen", buildForgotPasswordScreen, StartScreen},
}};

// Rows are looked up by position: each row must sit at its own number.
constexpr bool rowsInOrder() {
    for (int n = 0; n < kScreenCount; ++n)
        if (kScreens[n].number != n)
            return false;
    return true;
}
static_assert(rowsInOrder(), "a screen row out of its place");

constexpr unsigned First = slotBit(Slot::First), Second = slotBit(Slot::Second),
                   Third = slotBit(Slot::Third), Fourth = slotBit(Slot::Fourth);
constexpr SlotStep show(Slot slot) {
    return {slot, true};
}
constexpr SlotStep hide(Slot slot) {
    return {slot, false};
}

constexpr PanelCase kPanelCases[] = {
    // The registration wizard walks back page by page, then leaves.
    {RegistrationScreen, Third, kNoScreenToOpen, {hide(Slot::Third), show(Slot::Second)}},
    {RegistrationScreen, Second, kNoScreenToOpen, {hide(Slot::Second), show(Slot::First)}},
    {RegistrationScreen, kAnySlot, StartScreen},
    // Student lookup: from a result, a fresh copy of the screen.
    {ViewStudentScreen, First, StaffMenuScreen},
    {ViewStudentScreen, Second | Third, ViewStudentScreen},
    {StudentHomeScreen, First, StartScreen},
    {StudentHomeScreen, Second, StudentHomeScreen},
    {StudentHomeScreen, Third, kNoScreenToOpen, {show(Slot::First), hide(Slot::Third)}},
    {StudentHomeScreen, Fourth, kNoScreenToOpen, {show(Slot::Third), hide(Slot::Fourth)}},
    {PublishAnswersScreen, First, StaffMenuScreen},
    {PublishAnswersScreen,
     Second | Third,
     kNoScreenToOpen,
     {hide(Slot::Second), hide(Slot::Third), show(Slot::First)}},
};

// A screen's cases are one run of rows, so a span covers them.
constexpr bool casesGrouped() {
    const std::size_t count = std::size(kPanelCases);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 2; j < count; ++j)
            if (kPanelCases[i].screen == kPanelCases[j].screen &&
                kPanelCases[j - 1].screen != kPanelCases[i].screen)
                return false;
    return true;
}
static_assert(casesGrouped(), "the panel cases of a screen must stand together");

} // namespace

const ScreenRow* screenRow(int number) {
    return isScreenNumber(number) ? &kScreens[number] : nullptr;
}

std::span<const PanelCase> panelCasesOf(int screen) {
    const auto first = std::find_if(std::begin(kPanelCases), std::end(kPanelCases),
                                    [screen](const PanelCase& c) { return c.screen == screen; });
    const auto last = std::find_if(first, std::end(kPanelCases),
                                   [screen](const PanelCase& c) { return c.screen != screen; });
    return {first, last};
}

void buildScreen(Screen& screen, App& app) {
    const ScreenRow* row = screenRow(screen.number());
    if (!row)
        throw std::out_of_range("no screen " + std::to_string(screen.number()));
    screen.set_name(row->name);
    row->build(screen, app);
}

} // namespace sabora
