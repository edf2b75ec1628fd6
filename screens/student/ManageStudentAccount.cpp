/*
 * Runs the student home: linking a teacher by code, choosing a linked teacher, opening the student
 * screens and subscribing to notifications. Button handlers start coroutine tasks that send a
 * form, wait for the reply and then change the panels or show a message. The chosen teacher is
 * written to the user context in wire form, while the dropdowns hold display names, so names are
 * converted on the way in and out. The notification button is drawn from two flags and the host's
 * current offer.
 */
#include "screens/student/ManageStudentAccount.h"

#include <string>

#include "app/App.h"
#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/PercentEncoding.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {

// The id and name are appended to the text the labels already have, so a second call on the same
// labels would add them twice.
void ManageStudentAccount::start() {
    IDTEXT->text += std::to_string(user().id);
    if (StudentName)
        StudentName->text += user().Name;
    FixBTN->click();
    update();
}

// Recomputes the button from the flags on each call, so code that changes a flag only needs to
// call this. While a subscription runs, the button stays visible but unusable, even if the host
// withdraws its offer.
void ManageStudentAccount::update() {
    if (!NotifyButton)
        return;
    // The host's answer may come later (a browser looks for its subscription at start).
    const bool offered = platform().push.offer() == PushOffer::Available;
    NotifyButton->set_shown(m_subscribing || (!m_subscribed && offered));
    NotifyButton->interactable = !m_subscribing;
}

// A second tap during a running subscription starts no second task.
void ManageStudentAccount::Notify() {
    if (!m_subscribing)
        run(Subscribe());
}

Task ManageStudentAccount::Subscribe() {
    // Set before the first wait, so Notify already sees the task as running. Each way out below
    // clears it again, or the button would stay disabled.
    m_subscribing = true;
    NotifyButton->caption = kNotifyWaiting;
    update();
    const Reply key = co_await backend().checked(wire::endpoint::Get_Push_Key, Form{});
    if (key.failed || key.text.empty()) {
        subscribeFailed();
        co_return;
    }
    PushClient& push = platform().push;
    // This only starts the host's work; the result is polled once a frame below.
    push.subscribe(key.text);
    double waited = 0; // frame time, so a test's scripted clock runs it out
    PushProgress progress = push.progress();
    while (progress.state == PushProgress::State::Waiting && waited < kSubscribeSeconds) {
        co_await next_frame();
        waited += app().clock().seconds;
        progress = push.progress();
    }
    if (progress.state == PushProgress::State::Refused) {
        // Said no: the host offers no more. Only put off (the question closed): offered again.
        m_subscribing = false;
        NotifyButton->caption = kNotifyCaption;
        update();
        co_return;
    }
    // Also reached when the time ran out with the state still Waiting, so a silent host ends as a
    // failure that can be tried again.
    if (progress.state != PushProgress::State::Done) {
        subscribeFailed();
        co_return;
    }
    Form form;
    form.add(wire::field::ID, user().id);
    form.add(wire::field::endpoint, progress.subscription.endpoint);
    form.add(wire::field::p256dh, progress.subscription.p256dh);
    form.add(wire::field::auth, progress.subscription.auth);
    const Reply saved = co_await backend().checked(wire::endpoint::Save_Subscription, form);
    // The device counts as subscribed only when the server answers with exactly this text.
    if (saved.failed || saved.text != "Saved") {
        subscribeFailed();
        co_return;
    }
    m_subscribing = false;
    m_subscribed = true;
    update();
}

// Clears the running flag before the update, so the button becomes usable again with the failure
// caption on it.
void ManageStudentAccount::subscribeFailed() {
    m_subscribing = false;
    NotifyButton->caption = kNotifyFailed;
    update();
}

void ManageStudentAccount::AddTeacher() {
    ChoicePanel->set_shown(false);
    AddTeacherPanel->set_shown(true);
}

void ManageStudentAccount::SwitchPanels() {
    BranchesPanel->set_shown(false);
    SubjPanel->set_shown(true);
}

void ManageStudentAccount::getSubj(const Dropdown& dropdown) {
    subj = dropdown.selected_text();
}

void ManageStudentAccount::Fill_Our_Teachers() {
    run(FillOurTeachers());
}

void ManageStudentAccount::ConfirmAddingTeacher() {
    run(Add_Teacher());
}

void ManageStudentAccount::ConfirmChoosingTeacher() {
    run(FillTeachers());
}

// The option is in display form, as FillTeachers stored it, so it is turned back into wire form
// for later requests. The caption is then made from the stored value.
void ManageStudentAccount::ExistingTeacher() {
    user().ChoosenTeacherName = toWireName(ChoosenTeacher_Choose->selected_text());
    if (TeacherName)
        TeacherName->text = kTeacherCaption + toDisplayName(user().ChoosenTeacherName);
    ChooseOperationPanel->set_shown(true);
    ChooseExisistingPanel->set_shown(false);
}

void ManageStudentAccount::FillInstructors(Dropdown& dropdown) {
    dropdown.options.insert(dropdown.options.end(), instructors.begin(), instructors.end());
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
// Only an address equal to the server's own endpoint gets the teacher. The name is percent-encoded
// because a space or "&" in it would otherwise break the query.
void ManageStudentAccount::CheckSchedule() {
    std::string address = settings().ScheduleImageAddress();
    if (address == backend().address(kScheduleEndpoint))
        address += "?teacher=" + percentEncode(user().ChoosenTeacherName);
    openAddress(address);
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

// The text is set at once; the caller must await the returned value to hold its own next step
// until the message time is over.
ShowFor ManageStudentAccount::showMessage(const char* message) {
    ErrorText->text = message;
    return show_for(ErrorPanel, kMessageSeconds);
}

Task ManageStudentAccount::Add_Teacher() {
    Form form;
    form.add(wire::field::Code, EnteredCode->text)
        .add(wire::field::Teacher, toWireName(TeachersDD->selected_text()))
        .add(wire::field::ID, user().id);
    const Reply reply =
        co_await backend().unchecked(wire::endpoint::Check_Code, form, LoadingScreen);
    // The exchange reads no error flag, but a lost connection is no link: the student keeps
    // the code and tries again.
    if (reply.lost()) {
        platform().log.write(reply.error);
        co_await showMessage(kConnectionFailed);
        co_return;
    }
    if (reply.text == "Not Found") {
        co_await showMessage(kInvalidCode);
    } else if (reply.text == "Already Used") {
        co_await showMessage(kUsedCode);
    } else {
        platform().log.write(reply.text);
        // Awaited before the screen is opened, so the student can read the message first.
        co_await showMessage(kTeacherAdded);
        open(StudentHomeScreen);
    }
}

Task ManageStudentAccount::FillOurTeachers() {
    // The first branch with a real pick wins, in this order: with picks in both ryada and adaby,
    // the one in ryada is used. With no pick in any, the subject kept from getSubj stays.
    for (const Dropdown* branch : {oloom, ryada, adaby}) {
        if (branch->selected != 0) {
            subj = branch->selected_text();
            break;
        }
    }
    // No subject was ever picked: there is nothing to ask for.
    if (subj.empty())
        co_return;
    Form form;
    form.add(wire::field::subj, subj);
    const Reply reply =
        co_await backend().unchecked(wire::endpoint::Get_Our_Teachers, form, LoadingScreen);
    if (reply.lost()) {
        platform().log.write(reply.error);
        co_return;
    }
    instructors = splitReply(toDisplayName(reply.text), '$');
    FillInstructors(*TeachersDD);
}

Task ManageStudentAccount::FillTeachers() {
    const auto& candidates = ChoosenTeacher_ADD->options;
    Form form;
    form.add(wire::field::ID, user().id);
    // Each candidate gets its own numbered field. Three candidates give the suffixes 0, 1 and 2,
    // and the count sent after them is 3.
    for (std::size_t k = 0; k < candidates.size(); ++k)
        form.add(std::string(wire::field::T_List) + std::to_string(k), candidates[k]);
    form.add(wire::field::NumOfTeachers, static_cast<std::int32_t>(candidates.size()));
    const Reply reply =
        co_await backend().unchecked(wire::endpoint::GetTeachers, form, LoadingScreen);
    if (reply.lost()) {
        platform().log.write(reply.error);
        co_await showMessage(kConnectionFailed);
        co_return;
    }
    Teachers = splitReply(toDisplayName(reply.text), '%');
    // An empty reply splits into one empty piece, which is how "no teachers" is recognised.
    if (Teachers.front().empty()) { // a split never gives an empty list
        co_await showMessage(kNoTeachers);
        co_return;
    }
    // Every name is followed by "%": the part after the last one is not a name.
    auto& linked = ChoosenTeacher_Choose->options;
    // A reply of "A%B%" splits into "A", "B" and "", and the last piece is left out, so two
    // options are added.
    linked.insert(linked.end(), Teachers.begin(), Teachers.end() - 1);
    ChoicePanel->set_shown(false);
    ChooseExisistingPanel->set_shown(true);
}

} // namespace sabora
