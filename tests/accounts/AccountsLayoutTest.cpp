#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/accounts/AccountsTest.h"

namespace sabora {
namespace {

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
    for (int copy = 0; copy < 2; ++copy) {
        t.openScreen(StartScreen);
        t.openScreen(c.screen);
        const std::string& text = t.widget<Label>(c.label).text;
        EXPECT_TRUE(text.starts_with("shaped[h](")) << text;
        EXPECT_EQ(text.find("shaped", 1), std::string::npos) << "shaped twice: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ArabicCaption,
    ::testing::Values(CaptionCase{LoginScreen, "LoginScreen.Heading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.FirstHeading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.SecondHeading"},
                      CaptionCase{RegistrationScreen, "RegistrationScreen.ThirdHeading"},
                      CaptionCase{RegistrationScreen, "register.EngPanel.Text"},
                      CaptionCase{RegistrationScreen, "register.DonePanel.Text"}));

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
    const auto registration = t.widget<Dropdown>("register.SecurityQuestions").options;
    t.openScreen(ForgotPasswordScreen);
    const auto recovery = t.widget<Dropdown>("ForgotPassword.SecurityQuestion").options;
    EXPECT_GE(registration.size(), 2u);
    EXPECT_EQ(registration, recovery);
}

// --- Geometry ---

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// A popup (message box or overlay) lies over the screen on purpose.
bool inPopup(const Widget& w) {
    for (const Panel* p = w.parent(); p; p = p->parent())
        if (p->opaque || p->overlay)
            return true;
    return false;
}

void expectNoOverlap(TestApp& t, const std::string& state) {
    std::vector<const Widget*> shown;
    for (const Widget* w : t.app.screen().widgets()) {
        if (w->kind() == WidgetKind::Panel || !w->visible() || inPopup(*w))
            continue;
        EXPECT_TRUE(inside(w->frame, {0, 0, 1024, 600})) << state << ": " << w->name();
        EXPECT_GT(w->frame.w * w->frame.h, 0) << state << ": " << w->name();
        for (const Widget* other : shown) {
            EXPECT_FALSE(overlaps(w->frame, other->frame))
                << state << ": " << w->name() << " overlaps " << other->name();
        }
        shown.push_back(w);
    }
    for (const Widget* w : t.app.screen().widgets()) {
        if (w->parent() && (w->parent()->opaque || w->parent()->overlay)) {
            EXPECT_TRUE(inside(w->frame, w->parent()->frame)) << state << ": " << w->name();
        }
    }
}

TEST(AccountsLayout, NoWidgetsOverlapOnAnyPage) {
    TestApp t;
    t.openScreen(LoginScreen);
    expectNoOverlap(t, "login");

    t.openScreen(RegistrationScreen);
    t.widget<TextField>("register.OtherLocation").set_shown(true);
    t.widget<Label>("register.PasswordError").set_shown(true);
    t.widget<Label>("register.ConfirmationError").set_shown(true);
    const char* pages[] = {"register.FirstPanel", "register.SecondPanel", "register.ThirdPanel"};
    for (const char* page : pages) {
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
