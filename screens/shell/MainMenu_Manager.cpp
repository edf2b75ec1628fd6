/*
 * Decides where Back leads by looking up the shown screen in kScreens: the entry names either a
 * target screen or the panel rules, which depend on the panels visible at that moment. Moves
 * chosen by Back go through backTo(), so leaving a hub for the start screen also signs out, while
 * the hub buttons call open() directly. Separately, update() probes the connection on the start
 * screen until a probe succeeds, and the result switches the Login and Register buttons.
 */
#include "screens/shell/MainMenu_Manager.h"

#include "app/App.h"
#include "app/Backend.h"
#include "app/Screen.h"
#include "app/Screens.h"
#include "app/platform/Platform.h"
#include "screens/ScreenTable.h"

namespace sabora {
namespace {

// A screen may leave some panel slots unset; a null panel counts as hidden here and is skipped by
// setShown().
bool isShown(const Panel* panel) {
    return panel && panel->shown();
}
void setShown(Panel* panel, bool shown) {
    if (panel)
        panel->set_shown(shown);
}

} // namespace

// The number is checked before it indexes kScreens; one outside the table falls back to the start
// screen.
void MainMenu_Manager::ToMainMenu() {
    if (screen().holdsBack())
        return;
    const int n = shown_screen();
    if (!isScreenNumber(n))
        backTo(StartScreen);
    else if (kScreens[n].backTo == kBackByPanels)
        backOnPanels(n);
    else
        backTo(kScreens[n].backTo);
}

// The current screen is read before open() can change it. Going from the staff menu to the start
// screen signs out; going from another screen back to the staff menu does not.
void MainMenu_Manager::backTo(int screen) {
    const int n = shown_screen();
    if (screen == StartScreen && (n == StaffMenuScreen || n == StudentHomeScreen))
        signOut();
    open(screen);
}

void MainMenu_Manager::LogOut() {
    signOut();
    open(StartScreen);
}

void MainMenu_Manager::signOut() {
    // The subscription goes with the log-out, so the server deletes it in the same write that
    // ends the session: two exchanges fired at once could arrive in either order.
    PushClient& push = platform().push;
    Form form;
    // The endpoint is copied into the form before unsubscribe() is called. Without a subscription
    // the log-out is sent with an empty form.
    if (const std::string endpoint = push.subscribedEndpoint(); !endpoint.empty()) {
        form.add(wire::field::endpoint, endpoint);
        push.unsubscribe();
    }
    backend().fire(wire::endpoint::Log_Out, form);
}

Panel* MainMenu_Manager::slot(Slot which) const {
    switch (which) {
    case Slot::First:
        return FirstPanel;
    case Slot::Second:
        return SecondPanel;
    case Slot::Third:
        return ThirdPanel;
    case Slot::Fourth:
        return FourthPanel;
    case Slot::None:
        break;
    }
    return nullptr;
}

// `slots` is a bit mask, and one visible panel among those named is enough. kAnySlot matches even
// when no panel is visible, so a case using it catches whatever reaches it.
bool MainMenu_Manager::anyShown(unsigned slots) const {
    if (slots == kAnySlot)
        return true;
    for (Slot s : {Slot::First, Slot::Second, Slot::Third, Slot::Fourth})
        if ((slots & slotBit(s)) && isShown(slot(s)))
            return true;
    return false;
}

// The first matching case wins and ends the search, so the order of the cases matters. When none
// matches, Back does nothing.
void MainMenu_Manager::backOnPanels(int n) {
    for (const PanelCase& c : panelCasesOf(n)) {
        if (!anyShown(c.whenShown))
            continue;
        if (c.open != kNoScreenToOpen) {
            backTo(c.open);
            return;
        }
        for (const SlotStep& step : c.steps)
            if (step.slot != Slot::None)
                setShown(slot(step.slot), step.shown);
        return;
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
    const Reply reply = co_await backend().uncheckedGetAddress(
        settings().ProbeAddress(), Deadline(kProbeSeconds, kProbeHalfway));
    probeFinished(!reply.lost());
}

// Clearing `connected` after a failure is what lets update() start another probe; after a success
// it stays set and probing stops.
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
