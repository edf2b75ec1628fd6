#include "screens/student/ManageStudentAccount.h"

#include "app/App.h"
#include "app/Screens.h"

namespace sabora {

void ManageStudentAccount::start() {
    if (FixBTN)
        FixBTN->click();
}

void ManageStudentAccount::QuizzesAndMarks() {
    open(MarksScreen);
}
void ManageStudentAccount::GuideAnswers() {
    open(GuideAnswersScreen);
}
void ManageStudentAccount::CheckAnnouncements() {
    open(AnnouncementsScreen);
}
void ManageStudentAccount::CheckSchedule() {
    platform().opener.open(settings().ScheduleImageAddress());
}
void ManageStudentAccount::WeeklyTimetable() {
    open(ScheduleScreen);
}
void ManageStudentAccount::ViewResources() {
    open(ResourcesScreen);
}
void ManageStudentAccount::GetLocations() {
    open(LocationsScreen);
}
void ManageStudentAccount::LoadVideos() {
    open(VideosScreen);
}
void ManageStudentAccount::ContactUs() {
    open(ContactScreen);
}

} // namespace sabora
