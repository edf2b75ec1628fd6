#include "screens/accounts/ForgotPassword.h"

#include "app/Backend.h"
#include "app/platform/Platform.h"
#include "wire/PasswordRules.h"

namespace sabora {
namespace {

bool hasText(const TextField* field) {
    return !field->text.empty();
}

} // namespace

void ForgotPassword::update() {
    NextBtn->interactable =
        hasText(UserName) && hasText(sPhoneNumber) && hasText(pPhoneNumber) && hasText(ID);
    ConfirmBtn->interactable = hasText(NewPassword) && hasText(ConfirmPassword);
}

void ForgotPassword::RunVerify() {
    run(Verify_Password());
}

void ForgotPassword::RunChange() {
    run(Change_Password());
}

Task ForgotPassword::Verify_Password() {
    Form form;
    form.add("UserName", UserName->text)
        .add("StudnetPhoneNuber", sPhoneNumber->text)
        .add("ParentPhoneNuber", pPhoneNumber->text)
        .add("ID", ID->text)
        .add("SQ", SecurityQuestion->selected_text())
        .add("SQA", SecurityQuestionAnswer->text);
    Reply reply = co_await backend().checked("ForgotPassword.php", form, LoadingScreen);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    if (reply.text == "ERROR") {
        co_await show_for(ErrorPanel, kErrorSeconds);
    } else if (reply.text == "VALID") {
        DataCheck->set_shown(false);
        ChangePassword->set_shown(true);
    }
}

Task ForgotPassword::Change_Password() {
    const PasswordFault fault = passwordFault(NewPassword->text);
    // Too short: the click is ignored.
    if (fault == PasswordFault::TooShort)
        co_return;
    if (fault == PasswordFault::None && ConfirmPassword->text == NewPassword->text) {
        platform().log.write("TMAM GEDAN");
        Form form;
        form.add("Password", NewPassword->text).add("ID", ID->text);
        Reply reply = co_await backend().checked("ChangePassword.php", form, LoadingScreen);
        // A failure's error text is already in the log; the outcome is not shown.
        if (!reply.failed)
            platform().log.write(reply.text);
        co_return;
    }
    // A missing digit or an all-number password shows the panel with whatever it says now.
    if (fault == PasswordFault::None)
        ErrorText->text = kMismatch;
    co_await show_for(ErrorPanel, kErrorSeconds);
}

} // namespace sabora
