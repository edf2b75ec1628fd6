#include <array>

#include "app/Screen.h"
#include "app/Screens.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

using Builder = void (*)(Screen&, App&);

constexpr std::array<Builder, kScreenCount> kBuilders{
    buildStartScreen,
    buildLoginScreen,
    buildRegistrationScreen,
    buildMarksScreen,
    buildStaffMenuScreen,
    buildAddStudentScreen,
    buildEditStudentScreen,
    buildViewStudentScreen,
    buildStudentHomeScreen,
    buildGuideAnswersScreen,
    buildPublishAnnouncementScreen,
    buildAnnouncementsScreen,
    buildPublishAnswersScreen,
    buildPublishScheduleScreen,
    buildScheduleScreen,
    buildResourcesScreen,
    buildPublishResourceScreen,
    buildLocationsScreen,
    buildPublishLocationScreen,
    buildGradesScreen,
    buildVideosScreen,
    buildContactScreen,
    buildForgotPasswordScreen,
};

} // namespace

void buildScreen(Screen& screen, App& app) {
    kBuilders.at(screen.number())(screen, app);
}

} // namespace sabora
