#pragma once
// Navigation: the Back button of every screen, the hub buttons of the start screen and the
// staff menu, and the connectivity probe of the start screen.
#include "app/Controller.h"
#include "app/Widgets.h"
#include "screens/ScreenTable.h"

namespace sabora {

class MainMenu_Manager : public Controller {
public:
    using Controller::Controller;

    // Start screen.
    Button* LoginX{};
    Button* RegisterX{};
    Label* InternetError{};
    bool connected{false};
    // Panel slots read by the Back rule of screens 2, 7, 8 and 12.
    Panel* FirstPanel{};
    Panel* SecondPanel{};
    Panel* ThirdPanel{};
    Panel* FourthPanel{};

    void update() override;

    void ToMainMenu();
    void Login();
    void Register();
    void AddStudent();
    void UpdateStudent();
    void ViewStudent();
    void AddAnnouncement();
    void AddGuideAnswer();
    void UpdateSchedule();
    void UploadResources();
    void UploadLocations();
    void UploadGrades();
    // On either hub: ends the session on the server, without waiting for it, and opens the
    // start screen. Back from a hub to the start screen does the same. A browser subscribed
    // to notifications is unsubscribed, and its subscription deleted with the session.
    void LogOut();

    Task CheckConnection();

    static constexpr float kProbeSeconds = 10.0f;
    static constexpr double kProbeHalfway = 0.5;

private:
    void backOnPanels(int screen);
    // Opens a screen by the Back rule; leaving a hub for the start screen signs out.
    void backTo(int screen);
    void signOut();
    Panel* slot(Slot which) const;
    bool anyShown(unsigned slots) const;
    void probeFinished(bool succeeded);
};

} // namespace sabora
