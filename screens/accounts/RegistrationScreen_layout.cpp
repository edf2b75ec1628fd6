/*
 * Builds registration as three panels in the same place, with the first one shown, and message
 * boxes over them. The page builders store their widgets in the register_ controller and return
 * the Arabic headings. buildRegistrationScreen then gives the panels to the navigation controller,
 * so that Back can step through them, and hands the headings and the two Arabic messages to the
 * Fix button. Controllers keep plain pointers, so the screen must hold its widgets at fixed
 * addresses.
 */
#include <string>
#include <vector>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/accounts/GovernorateAreaCodes.h"
#include "screens/accounts/SecurityQuestions.h"
#include "screens/accounts/register_.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {
namespace {

using namespace layout;

constexpr Rect kPage{0, 60, kCanvasWidth, 490};
constexpr float kHeadingHeight = 36;
constexpr float kErrorHeight = 24;

// The options are the table's own texts, placeholder included, because areaCodeOf finds a code
// only by exact text: "Cairo" gives 02, and a reworded option would give nothing.
std::vector<std::string> governorateOptions() {
    std::vector<std::string> options;
    for (const auto& row : GovernorateAreaCodes)
        options.emplace_back(row.governorate);
    return options;
}

// A year without branches first, then the two whose branches the wizard offers.
std::vector<std::string> yearOptions() {
    return {"Select Year", "1st Secondary", "2nd Secondary", "3rd Secondary"};
}

// "Other" last: choosing it asks for the location in the student's own words.
std::vector<std::string> locationOptions() {
    return {"Select Location", "Nasr City", "Heliopolis",     "Maadi",
            "Dokki",           "Shubra",    "6th of October", "Other"};
}

// Returns the label so that the page builder can pass it on for shaping.
Label& pageHeading(Screen& screen, Panel& page, std::string name, std::string text,
                   Column& column) {
    return label(screen, &page, std::move(name), std::move(text), column.row(kHeadingHeight),
                 TextStyle::centred(1.2f, true));
}

// The line takes its row from the column even though it starts hidden, so showing it later does
// not move the widgets below.
Label& errorLine(Screen& screen, Panel& page, std::string name, std::string text, Column& column) {
    TextStyle style;
    style.size = 0.85f;
    auto& line =
        label(screen, &page, std::move(name), std::move(text), column.row(kErrorHeight), style);
    line.set_shown(false);
    return line;
}

// Returns the Arabic captions for the Fix button.
std::vector<Label*> buildFirstPage(Screen& screen, register_& c) {
    auto& page = panel(screen, nullptr, "register.FirstPanel", kPage, true);
    c.FirstPanel = &page;
    Column column;
    auto& heading =
        pageHeading(screen, page, "RegistrationScreen.FirstHeading", "البيانات الشخصية", column);
    c.Name = &field(screen, &page, "register.Name", "Full name (in English)", column.row());
    c.Student_Mobile = &field(screen, &page, "register.Student_Mobile",
                              "Student mobile (11 digits)", column.row());
    c.Parent_Mobile =
        &field(screen, &page, "register.Parent_Mobile", "Parent mobile (11 digits)", column.row());
    c.Government =
        &dropdown(screen, &page, "register.Government", governorateOptions(), column.row());
    // The area code needs little room, as the longest in the table has four digits (0972), so it
    // takes 0.28 of the row and the home number the rest.
    auto [code, number] = column.split(0.28f);
    c.Country_Code = &field(screen, &page, "register.Country_Code", "Area code", code);
    c.Home_Number = &field(screen, &page, "register.Home_Number", "Home phone (8 digits)", number);
    auto [hint, next] = column.split(0.5f, 44);
    // EngPanel is still null while this page is being built. The handler reads it through the
    // controller at the click, after buildRegistrationScreen has set it.
    button(screen, &page, "register.ShowWarning", "Why English?", hint, [&c] {
        c.EngPanel->set_shown(true);
        c.ShowWarning();
    });
    c.Next1 = &button(screen, &page, "register.Next1", "Next", next, [&c] { c.Next1F(); });
    return {&heading};
}

// Starts hidden in the same frame as the first page. Its panel must not be shown together with the
// third: Back tests the third slot first and would act on that one.
std::vector<Label*> buildSecondPage(Screen& screen, register_& c) {
    auto& page = panel(screen, nullptr, "register.SecondPanel", kPage, false);
    c.SecondPanel = &page;
    Column column;
    auto& heading =
        pageHeading(screen, page, "RegistrationScreen.SecondHeading", "البيانات الدراسية", column);
    c.School = &field(screen, &page, "register.School", "School name", column.row());
    c.Year = &dropdown(screen, &page, "register.Year", yearOptions(), column.row());
    // Filled from the chosen year by the wizard.
    c.Branch = &dropdown(screen, &page, "register.Branch", {}, column.row());
    c.Location = &dropdown(screen, &page, "register.Location", locationOptions(), column.row());
    c.OtherLocation =
        &field(screen, &page, "register.OtherLocation", "Your location", column.row());
    // Hidden on its own inside the page, while its row stays reserved and Next keeps its place.
    c.OtherLocation->set_shown(false);
    c.Next2 =
        &button(screen, &page, "register.Next2", "Next", column.row(44), [&c] { c.Next2F(); });
    return {&heading};
}

// The fullest page: its nine rows are 328 high, and eight gaps of 10 make 408. From y = 76 that
// ends at 484, within the page's lower edge at 550, so about one more row fits.
std::vector<Label*> buildThirdPage(Screen& screen, register_& c) {
    auto& page = panel(screen, nullptr, "register.ThirdPanel", kPage, false);
    c.ThirdPanel = &page;
    Column column;
    auto& heading =
        pageHeading(screen, page, "RegistrationScreen.ThirdHeading", "بيانات الحساب", column);
    c.UserName = &field(screen, &page, "register.UserName", "User name", column.row());
    c.Password = &passwordField(screen, &page, "register.Password", "Password", column.row());
    c.Confirm_Password =
        &passwordField(screen, &page, "register.Confirm_Password", "Password again", column.row());
    // The same rule is worded in ForgotPassword::kRule and in the hint of the recovery page; a
    // change to passwordFault has to reach all three texts.
    c.PasswordError = &errorLine(screen, page, "register.PasswordError",
                                 "At least 6 characters with a digit, not only a number.", column);
    c.ConfirmationError =
        &errorLine(screen, page, "register.ConfirmationError", "The two passwords differ.", column);
    c.SecurityQuestions = &dropdown(screen, &page, "register.SecurityQuestions",
                                    securityQuestionOptions(), column.row());
    c.SecurityQuestionAnswer =
        &field(screen, &page, "register.SecurityQuestionAnswer", "Your answer", column.row());
    c.Next3 =
        &button(screen, &page, "register.Next3", "Register", column.row(44), [&c] { c.Next3F(); });
    return {&heading};
}

// The server's refusal, in its own words, over the screen.
void buildErrorsPanel(Screen& screen, register_& c) {
    // The label keeps 20 units free on each side: 600 - 40 is 560 and 200 - 40 is 160. Its text
    // starts empty, so it must be filled before the box is shown.
    auto& box = panel(screen, nullptr, "register.ErrorsPanel", {212, 200, 600, 200}, false);
    box.opaque = true;
    c.ErrorsPanel = &box;
    c.Errors =
        &label(screen, &box, "register.Errors", "", {232, 220, 560, 160}, TextStyle::centred());
}

} // namespace

void buildRegistrationScreen(Screen& screen, App& app) {
    auto& nav = navigation(screen, app);
    title(screen, "Register");
    auto& c = screen.make<register_>(app);

    // The page builders also set the panel pointers in the controller, so they have to run before
    // the navigation controller copies them below; earlier copies would be null.
    std::vector<Label*> arabic = buildFirstPage(screen, c);
    for (Label* l : buildSecondPage(screen, c))
        arabic.push_back(l);
    for (Label* l : buildThirdPage(screen, c))
        arabic.push_back(l);
    // Back walks these pages backwards.
    nav.FirstPanel = c.FirstPanel;
    nav.SecondPanel = c.SecondPanel;
    // With this panel shown, Back hides it and shows the second; from the second it goes to the
    // first, and from there it opens the start screen.
    nav.ThirdPanel = c.ThirdPanel;

    // messagePanel hands back its caption label through this pointer, so both calls must come
    // before the labels are added to the list.
    Label* warning = nullptr;
    c.EngPanel = &messagePanel(screen, "register.EngPanel",
                               "من فضلك اكتب كل بياناتك بالحروف الإنجليزية", &warning);
    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "register.DonePanel", "تم إنشاء حسابك بنجاح", &done);
    arabic.push_back(warning);
    arabic.push_back(done);
    buildErrorsPanel(screen, c);
    c.LoadingScreen = &loadingOverlay(screen, "register.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    // Five labels go in: three headings and two messages. The list is moved away here, so nothing
    // may be added to it afterwards. The server's refusal label is not among them.
    c.Fix = &fixButton(screen, "register.Fix", fixer, std::move(arabic));
}

} // namespace sabora
