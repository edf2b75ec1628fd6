/*
 * Runs a three-page form in which update() looks for the page on show each frame and enables that
 * page's Next button only while its fields pass. The Next handlers merely swap panels, which also
 * changes the check that runs on the following frame. No copy of the input is kept: the checks and
 * registration() both read the widgets directly, so values from earlier pages must stay in them
 * until the form is sent. Register_Student() posts the form and takes an empty reply as success
 * and other text as the refusal to display.
 */
#include "screens/accounts/register_.h"

#include <array>
#include <span>
#include <string_view>

#include "app/Screens.h"
#include "app/platform/Platform.h"
#include "screens/accounts/GovernorateAreaCodes.h"
#include "wire/PasswordRules.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// Lengths only: which characters a number holds is the server's concern.
constexpr std::size_t kMobileCharacters = 11;
constexpr std::size_t kHomeCharacters = 8;
constexpr const char* kOtherLocation = "Other";
constexpr const char* kNoHomePhone = "N/A";
constexpr int kLowestId = 1;
constexpr int kHighestId = 999;

// The branches of the school years that have them; every other year has none.
constexpr std::array<std::string_view, 3> kSecondYearBranches{"Select Branch", "Scientific",
                                                              "Literature"};
constexpr std::array<std::string_view, 4> kThirdYearBranches{"Select Branch", "Scientific Maths",
                                                             "Scientific Sciences", "Literature"};

// Ties a school year to its branch list. The year must equal the Year dropdown's option text
// exactly, and the span only views its array, so that array needs static storage.
struct YearBranches {
    std::string_view year;
    std::span<const std::string_view> branches;
};
constexpr std::array<YearBranches, 2> kBranchesByYear{{
    {"2nd Secondary", kSecondYearBranches},
    {"3rd Secondary", kThirdYearBranches},
}};

// A year without a row gives an empty span, which rebuildBranches() turns into an empty, disabled
// Branch dropdown.
std::span<const std::string_view> branchesOf(std::string_view year) {
    for (const auto& row : kBranchesByYear)
        if (row.year == year)
            return row.branches;
    return {};
}

bool hasText(const TextField* field) {
    return !field->text.empty();
}

std::size_t length(const TextField* field) {
    return characterCount(field->text);
}

} // namespace

void register_::start() {
    Fix->click();
}

void register_::update() {
    if (FirstPanel->shown())
        checkFirstPage();
    else if (SecondPanel->shown())
        checkSecondPage();
    else if (ThirdPanel->shown())
        checkThirdPage();
}

void register_::checkFirstPage() {
    // Every frame, so the code always follows the governorate.
    if (auto code = areaCodeOf(Government->selected_text()))
        Country_Code->text = std::string(*code);
    // Entry 0 of the governorate list does not count as a choice. One contact number besides the
    // student's is enough: an 11-character student mobile, no parent mobile and an 8-character
    // home number enable the button.
    Next1->interactable =
        hasText(Name) && Government->selected >= 1 && length(Student_Mobile) == kMobileCharacters &&
        (length(Parent_Mobile) == kMobileCharacters || length(Home_Number) == kHomeCharacters);
}

// Must run before Branch is read, because a change of year can shorten the list: choice 3 exists
// among the four third-year entries but is past the end of the three second-year ones.
void register_::rebuildBranches() {
    const auto branches = branchesOf(Year->selected_text());
    Branch->options.assign(branches.begin(), branches.end());
    Branch->interactable = !branches.empty();
    // A shorter list must not leave the choice pointing past its end.
    Branch->clamp_selection();
}

void register_::checkSecondPage() {
    rebuildBranches();
    const bool other = Location->selected_text() == kOtherLocation;
    OtherLocation->set_shown(other);
    // Year entry 1 is complete by itself; from entry 2 on a branch is needed too, and branch 0 is
    // only the "Select Branch" prompt.
    const bool yearDone = Year->selected == 1 || (Year->selected >= 2 && Branch->selected >= 1);
    Next2->interactable = hasText(School) && yearDone && Location->selected >= 1 &&
                          (!other || hasText(OtherLocation));
}

// The tests run from missing input to password rules to confirmation, and each outcome sets Next3
// before leaving. Missing input leaves both error labels as they were.
void register_::checkThirdPage() {
    if (!hasText(UserName) || !hasText(Password) || !hasText(Confirm_Password) ||
        !hasText(SecurityQuestionAnswer) || SecurityQuestions->selected < 1) {
        Next3->interactable = false;
        return;
    }
    // Tested before the comparison, so two identical passwords that break the rules still keep
    // Next3 off.
    if (passwordFault(Password->text) != PasswordFault::None) {
        PasswordError->set_shown(true);
        Next3->interactable = false;
        return;
    }
    if (Confirm_Password->text == Password->text) {
        ConfirmationError->set_shown(false);
        PasswordError->set_shown(false);
        Next3->interactable = true;
        return;
    }
    // The password error keeps whatever an earlier frame left.
    ConfirmationError->set_shown(true);
    Next3->interactable = false;
}

void register_::Next1F() {
    FirstPanel->set_shown(false);
    SecondPanel->set_shown(true);
}

void register_::Next2F() {
    SecondPanel->set_shown(false);
    ThirdPanel->set_shown(true);
}

void register_::Next3F() {
    run(Register_Student());
}

void register_::Confirm_Registration() {
    run(Register_Student());
}

void register_::ShowWarning() {
    run(Show_Warning());
}

// Only hides EngPanel once the wait is over; it does not show it.
Task register_::Show_Warning() {
    co_await wait_seconds(kWarningSeconds);
    EngPanel->set_shown(false);
}

// The home number is sent with its area code in front, so code "02" and number "12345678" become
// "0212345678"; an empty one is sent as "N/A" without the code.
Form register_::registration() {
    Form form;
    form.add(wire::field::Name, Name->text)
        .add(wire::field::Student_Mobile, Student_Mobile->text)
        .add(wire::field::Parent_Mobile, Parent_Mobile->text)
        .add(wire::field::Government, Government->selected_text())
        .add(wire::field::Home_Phone,
             Home_Number->text.empty() ? kNoHomePhone : Country_Code->text + Home_Number->text)
        .add(wire::field::School, School->text)
        .add(wire::field::Year, Year->selected_text());
    // The option list left by the last rebuildBranches() decides this, so a year without branches
    // sends no branch field at all.
    if (!Branch->options.empty())
        form.add(wire::field::Branch, Branch->selected_text());
    form.add(wire::field::Location, Location->selected_text())
        .add(wire::field::Other_Location, OtherLocation->text)
        .add(wire::field::User_Name, UserName->text);
    platform().log.write(UserName->text);
    form.add(wire::field::Password, Password->text)
        .add(wire::field::Security_Question, SecurityQuestions->selected_text())
        .add(wire::field::Security_Question_Answer, SecurityQuestionAnswer->text)
        .add(wire::field::ID, platform().random.between(kLowestId, kHighestId));
    return form;
}

// registration() is evaluated before the coroutine suspends, so the request carries the fields as
// they stood at the moment of sending.
Task register_::Register_Student() {
    Reply reply =
        co_await backend().checked(wire::endpoint::registration, registration(), LoadingScreen);
    if (reply.failed) {
        // Too busy to register now: said so, and the student stays on the page to send again.
        if (reply.body == wire::reply::ServerBusy) {
            Errors->text = reply.body;
            co_await show_for(ErrorsPanel, kMessageSeconds);
        }
        co_return;
    }
    platform().log.write(reply.text);
    // Hidden for both outcomes, so update() finds no page to check while the done or error panel
    // is up.
    ThirdPanel->set_shown(false);
    if (reply.text.empty()) {
        DonePanel->set_shown(true);
        co_await wait_seconds(kMessageSeconds);
        open(StartScreen);
        co_return;
    }
    // The server's own words; the student goes back to the first page with every field kept.
    Errors->text = reply.text;
    co_await show_for(ErrorsPanel, kMessageSeconds);
    FirstPanel->set_shown(true);
}

} // namespace sabora
