#pragma once
// The layout of every screen: its widgets, their texts and option lists, and the bindings of
// handlers to controls. Each lives in <ScreenName>_layout.cpp beside its controller.
namespace sabora {

class App;
class Screen;

void buildStartScreen(Screen& screen, App& app);
void buildLoginScreen(Screen& screen, App& app);
void buildRegistrationScreen(Screen& screen, App& app);
void buildMarksScreen(Screen& screen, App& app);
void buildStaffMenuScreen(Screen& screen, App& app);
void buildAddStudentScreen(Screen& screen, App& app);
void buildEditStudentScreen(Screen& screen, App& app);
void buildViewStudentScreen(Screen& screen, App& app);
void buildStudentHomeScreen(Screen& screen, App& app);
void buildGuideAnswersScreen(Screen& screen, App& app);
void buildPublishAnnouncementScreen(Screen& screen, App& app);
void buildAnnouncementsScreen(Screen& screen, App& app);
void buildPublishAnswersScreen(Screen& screen, App& app);
void buildPublishScheduleScreen(Screen& screen, App& app);
void buildScheduleScreen(Screen& screen, App& app);
void buildResourcesScreen(Screen& screen, App& app);
void buildPublishResourceScreen(Screen& screen, App& app);
void buildLocationsScreen(Screen& screen, App& app);
void buildPublishLocationScreen(Screen& screen, App& app);
void buildGradesScreen(Screen& screen, App& app);
void buildVideosScreen(Screen& screen, App& app);
void buildContactScreen(Screen& screen, App& app);
void buildForgotPasswordScreen(Screen& screen, App& app);

// Builds the layout of the screen's number: the app's screen builder.
void buildScreen(Screen& screen, App& app);

} // namespace sabora
