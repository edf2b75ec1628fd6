/*
 * Builds password recovery as two panels in the same place, of which one is shown at a time, with
 * an error box and a loading overlay for both. Each builder makes widgets on the screen and stores
 * their addresses in the ForgotPassword controller, whose update and click handlers use them
 * without a null check. All of them must therefore be set before the screen runs. The controller
 * moves from the first page to the second when the server answers VALID.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/accounts/ForgotPassword.h"
#include "screens/accounts/SecurityQuestions.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {
namespace {

using namespace layout;

constexpr Rect kPage{0, 60, kCanvasWidth, 490};

// The column comes by reference, so the hint uses up a row and the fields that follow start below
// it.
Label& pageHint(Screen& screen, Panel& page, std::string name, std::string text, Column& column) {
    return label(screen, &page, std::move(name), std::move(text), column.row(36),
                 TextStyle::centred(1.1f));
}

void buildIdentityPage(Screen& screen, ForgotPassword& c) {
    auto& page = panel(screen, nullptr, "ForgotPassword.DataCheck", kPage, true);
    c.DataCheck = &page;
    Column column;
    pageHint(screen, page, "ForgotPasswordScreen.IdentityHint",
             "Tell us who you are to choose a new password.", column);
    c.UserName = &field(screen, &page, "ForgotPassword.UserName", "User name", column.row());
    c.sPhoneNumber =
        &field(screen, &page, "ForgotPassword.sPhoneNumber", "Student mobile", column.row());
    c.pPhoneNumber =
        &field(screen, &page, "ForgotPassword.pPhoneNumber", "Parent mobile", column.row());
    // Change_Password reads this field again after the page is hidden, so leaving the page must
    // not destroy or clear it.
    c.ID = &field(screen, &page, "ForgotPassword.ID", "Account id", column.row());
    c.SecurityQuestion = &dropdown(screen, &page, "ForgotPassword.SecurityQuestion",
                                   securityQuestionOptions(), column.row());
    c.SecurityQuestionAnswer =
        &field(screen, &page, "ForgotPassword.SecurityQuestionAnswer", "Your answer", column.row());
    // The handler holds the controller by reference, so the controller has to live as long as the
    // button.
    c.NextBtn = &button(screen, &page, "ForgotPassword.NextBtn", "Next", column.row(44),
                        [&c] { c.RunVerify(); });
}

// Starts hidden; Verify_Password hides the identity page and shows this one. Neither page is given
// to the navigation controller, and the panel cases hold no row for this screen.
void buildNewPasswordPage(Screen& screen, ForgotPassword& c) {
    auto& page = panel(screen, nullptr, "ForgotPassword.ChangePassword", kPage, false);
    c.ChangePassword = &page;
    Column column;
    pageHint(screen, page, "ForgotPasswordScreen.NewPasswordHint",
             "At least 6 characters with a digit, not only a number.", column);
    c.NewPassword =
        &passwordField(screen, &page, "ForgotPassword.NewPassword", "New password", column.row());
    c.ConfirmPassword = &passwordField(screen, &page, "ForgotPassword.ConfirmPassword",
                                       "New password again", column.row());
    // The button only waits for text in both fields. Change_Password checks the password rules and
    // that the two match after the click.
    c.ConfirmBtn = &button(screen, &page, "ForgotPassword.ConfirmBtn", "Change password",
                           column.row(44), [&c] { c.RunChange(); });
}

// Centred on the canvas: 262 + 500 / 2 is 512 and 230 + 140 / 2 is 300. The label's frame is in
// canvas units too, not relative to the box. The controller puts the old text back after a busy
// notice or a change outcome, but the mismatch and rule texts stay.
void buildErrorPanel(Screen& screen, ForgotPassword& c) {
    auto& box = panel(screen, nullptr, "ForgotPassword.ErrorPanel", {262, 230, 500, 140}, false);
    box.opaque = true;
    const TextStyle style = TextStyle::centred(1.2f);
    c.ErrorPanel = &box;
    // Shown as it stands whenever the panel opens, until a mismatch replaces it.
    c.ErrorText = &label(screen, &box, "ForgotPassword.ErrorText", "Please check what you entered.",
                         {282, 280, 460, 40}, style);
}

} // namespace

void buildForgotPasswordScreen(Screen& screen, App& app) {
    navigation(screen, app);
    title(screen, "Forgotten password");
    auto& c = screen.make<ForgotPassword>(app);
    buildIdentityPage(screen, c);
    buildNewPasswordPage(screen, c);
    buildErrorPanel(screen, c);
    c.LoadingScreen = &loadingOverlay(screen, "ForgotPassword.LoadingScreen");
}

} // namespace sabora
