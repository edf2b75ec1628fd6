#include "screens/shell/MainMenu_Manager.h"

#include <array>

#include "app/App.h"
#include "app/Screens.h"

namespace sabora {
namespace {

bool isShown(const Panel* panel) {
    return panel && panel->shown();
}
void setShown(Panel* panel, bool shown) {
    if (panel)
        panel->set_shown(shown);
}

// Where Back leads from each screen; kByPanels marks the screens whose panel slots decide.
constexpr int kByPanels = -1;
constexpr std::array<int, kScreenCount> kBackTo{
    StartScreen,       // 0
    StartScreen,       // 1
    kByPanels,         // 2: the registration pages
    StudentHomeScreen, // 3
    StartScreen,       // 4
    StaffMenuScreen,   // 5
    StaffMenuScreen,   // 6
    kByPanels,         // 7
    kByPanels,         // 8
    StudentHomeScreen, // 9
    StaffMenuScreen,   // 10
    StudentHomeScreen, // 11
    kByPanels,         // 12
    StaffMenuScreen,   // 13
    StudentHomeScreen, // 14
    StudentHomeScreen, // 15
    StaffMenuScreen,   // 16
    StudentHomeScreen, // 17
    StaffMenuScreen,   // 18
    StaffMenuScreen,   // 19
    StudentHomeScreen, // 20
    StudentHomeScreen, // 21
    StartScreen,       // 22
};

} // namespace

void MainMenu_Manager::ToMainMenu() {
    const int n = shown_screen();
    if (n < 2 || n > 21) {
        open(StartScreen);
        return;
    }
    if (kBackTo[n] == kByPanels)
        backOnPanels(n);
    else
        open(kBackTo[n]);
}

void MainMenu_Manager::backOnPanels(int n) {
    switch (n) {
    case RegistrationScreen:
        if (isShown(ThirdPanel)) {
            setShown(ThirdPanel, false);
            setShown(SecondPanel, true);
        } else if (isShown(SecondPanel)) {
            setShown(SecondPanel, false);
            setShown(FirstPanel, true);
        } else {
            open(StartScreen);
        }
        break;
    case ViewStudentScreen:
        if (isShown(FirstPanel))
            open(StaffMenuScreen);
        else if (isShown(SecondPanel) || isShown(ThirdPanel))
            open(ViewStudentScreen);
        break;
    case StudentHomeScreen:
        if (isShown(FirstPanel)) {
            open(StartScreen);
        } else if (isShown(SecondPanel)) {
            open(StudentHomeScreen);
        } else if (isShown(ThirdPanel)) {
            setShown(FirstPanel, true);
            setShown(ThirdPanel, false);
        } else if (isShown(FourthPanel)) {
            setShown(ThirdPanel, true);
            setShown(FourthPanel, false);
        }
        break;
    case PublishAnswersScreen:
        if (isShown(FirstPanel)) {
            open(StaffMenuScreen);
        } else if (isShown(SecondPanel) || isShown(ThirdPanel)) {
            setShown(SecondPanel, false);
            setShown(ThirdPanel, false);
            setShown(FirstPanel, true);
        }
        break;
    default:
        break;
    }
}

void MainMenu_Manager::Login() {
    open(LoginScreen);
}
void MainMenu_Manager::Register() {
    open(RegistrationScreen);
}
void MainMenu_Manager::AddStudent() {
    open(AddStudentScreen);
}
void MainMenu_Manager::UpdateStudent() {
    open(EditStudentScreen);
}
void MainMenu_Manager::ViewStudent() {
    open(ViewStudentScreen);
}
void MainMenu_Manager::AddAnnouncement() {
    open(PublishAnnouncementScreen);
}
void MainMenu_Manager::AddGuideAnswer() {
    open(PublishAnswersScreen);
}
void MainMenu_Manager::UpdateSchedule() {
    open(PublishScheduleScreen);
}
void MainMenu_Manager::UploadResources() {
    open(PublishResourceScreen);
}
void MainMenu_Manager::UploadLocations() {
    open(PublishLocationScreen);
}
void MainMenu_Manager::UploadGrades() {
    open(GradesScreen);
}

void MainMenu_Manager::update() {
    // `connected` is set before the probe is sent, so one probe runs at a time.
    if (shown_screen() == StartScreen && !connected)
        run(CheckConnection());
}

Task MainMenu_Manager::CheckConnection() {
    connected = true;
    auto request = platform().http.get(settings().ProbeAddress());
    float elapsedTime = 0;
    bool unlimited = false; // past the deadline with more than half the reply: wait it out
    bool gaveUp = false;
    while (!request->done()) {
        elapsedTime += static_cast<float>(app().clock().seconds);
        if (!unlimited && elapsedTime >= kProbeSeconds) {
            if (request->progress() <= kProbeHalfway) {
                gaveUp = true;
                break;
            }
            unlimited = true;
        }
        co_await next_frame();
    }
    probeFinished(request->done() && request->errorText().empty());
    // A probe given up on is not cancelled: it runs on, unobserved.
    if (gaveUp)
        platform().http.abandon(std::move(request));
}

void MainMenu_Manager::probeFinished(bool succeeded) {
    if (LoginX)
        LoginX->interactable = succeeded;
    if (RegisterX)
        RegisterX->interactable = succeeded;
    if (InternetError)
        InternetError->text = succeeded ? "" : "Kindly check your internet connection.";
    connected = succeeded;
}

} // namespace sabora
