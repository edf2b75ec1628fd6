/*
 * Checks the fixed make-up of the login, registration and recovery screens without sending a form:
 * captions, masking, dropdown options and overlap. A test builds its own TestApp, opens a screen
 * and reads widgets by name or by walking the screen's widget list. Where a screen has several
 * pages, the geometry test shows and hides the panels itself, so it does not depend on the flow
 * between pages.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/accounts/AccountsTest.h"
#include "tests/support/LayoutChecks.h"

namespace sabora {
namespace {

using test::expectNoOverlap;
using test::expectShapedOncePerCopy;
using test::TestApp;

// --- Arabic captions ---

struct CaptionCase {
    int screen;
    const char* label;
};

class ArabicCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ArabicCaption, IsShapedOncePerCopyOfTheScreen) {
    const CaptionCase c = GetParam();
    TestApp t;
    expectShapedOncePerCopy(t, StartScreen, c.screen, c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ArabicCaption,
    ::testing::Values(CaptionCase{LoginScreen, "LoginScreen.Heading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.FirstHeading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.SecondHeading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.ThirdHeading"},
                      CaptionCase{RegistrationScreen, "register.EngPanel.Text"},
                      CaptionCase{RegistrationScreen, "register.DonePanel.Text"}));

// Walks the widgets of the recovery screen: none may carry .Fix in its name, and no label's text
// may begin with the word shaped. The cast gives null for widgets that are not labels, which then
// skip the text check.
TEST(RecoveryLayout, HasNoFixButtonAndShapesNothing) {
    TestApp t;
    t.openScreen(ForgotPasswordScreen);
    for (const Widget* w : t.app.screen().widgets()) {
        EXPECT_EQ(w->name().find(".Fix"), std::string::npos) << w->name();
        if (auto* label = dynamic_cast<const Label*>(w)) {
            EXPECT_FALSE(label->text.starts_with("shaped")) << w->name();
        }
    }
}

// --- Password fields ---

TEST(AccountsLayout, ExactlyThePasswordFieldsAreMasked) {
    const std::set<std::string> passwords{"login.pwField", "register.Password",
                                          "register.Confirm_Password", "ForgotPassword.NewPassword",
                                          "ForgotPassword.ConfirmPassword"};
    // Collected over the three screens and compared as a whole, so a password field left unmasked
    // fails the test just as a masked field that is not in the list does.
    std::set<std::string> masked;
    TestApp t;
    for (int screen : {LoginScreen, RegistrationScreen, ForgotPasswordScreen}) {
        t.openScreen(screen);
        for (const Widget* w : t.app.screen().widgets())
            if (auto* field = dynamic_cast<const TextField*>(w); field && field->masked)
                masked.insert(field->name());
    }
    EXPECT_EQ(masked, passwords);
}

// --- Option lists ---

TEST(AccountsLayout, YearsArePlaceholderThenAYearWithoutBranchesThenTheTwoWithBranches) {
    TestApp t;
    t.openScreen(RegistrationScreen);
    EXPECT_EQ(t.widget<Dropdown>("register.Year").options,
              (std::vector<std::string>{"Select Year", "1st Secondary", "2nd Secondary",
                                        "3rd Secondary"}));
}

TEST(AccountsLayout, BothScreensOfferTheSameSecurityQuestions) {
    TestApp t;
    t.openScreen(RegistrationScreen);
    // Copied, not referenced, because another screen is opened before the comparison.
    const auto registration = t.widget<Dropdown>("register.SecurityQuestions").options;
    t.openScreen(ForgotPasswordScreen);
    const auto recovery = t.widget<Dropdown>("ForgotPassword.SecurityQuestion").options;
    // Two equal but empty lists would pass the next check alone.
    EXPECT_GE(registration.size(), 2u);
    EXPECT_EQ(registration, recovery);
}

// --- Geometry ---

TEST(AccountsLayout, NoWidgetsOverlapOnAnyPage) {
    TestApp t;
    t.openScreen(LoginScreen);
    expectNoOverlap(t, "login");

    t.openScreen(RegistrationScreen);
    // Switched on by hand, so the layout is judged with the extra field and both error labels in
    // place.
    t.widget<TextField>("register.OtherLocation").set_shown(true);
    t.widget<Label>("register.PasswordError").set_shown(true);
    t.widget<Label>("register.ConfirmationError").set_shown(true);
    const char* pages[] = {"register.FirstPanel", "register.SecondPanel", "register.ThirdPanel"};
    for (const char* page : pages) {
        // Shows one page and hides the other two, so pages are not held against each other.
        for (const char* other : pages)
            t.widget<Panel>(other).set_shown(other == page);
        expectNoOverlap(t, page);
    }

    t.openScreen(ForgotPasswordScreen);
    for (bool second : {false, true}) {
        t.widget<Panel>("ForgotPassword.DataCheck").set_shown(!second);
        t.widget<Panel>("ForgotPassword.ChangePassword").set_shown(second);
        expectNoOverlap(t, second ? "new password" : "identity");
    }
}

} // namespace
} // namespace sabora
