#include "screens/accounts/ForgotPassword.h"

#include "app/Backend.h"
#include "app/platform/Platform.h"
#include "wire/PasswordRules.h"

namespace sabora {
namespace {

bool hasText(const TextField* field) {
    return !field->text.empty();
}

// Why a change did not happen, in words the user can act on.
std::string changeRefused(const Reply& reply) {
    if (reply.failed && reply.body == wire::reply::ServerBusy)
        return "The password was not changed: " + std::string(wire::reply::ServerBusy);
    if (reply.status == 403)
        return "The password was not changed: the check of your details has run out or was "
               "used. Start again.";
    if (reply.status == 400)
        return "The password was not changed: the server did not accept it.";
    if (reply.lost() && reply.status == 0)
        return "The password was not changed: the server could not be reached.";
    if (reply.lost())
        return "The password was not changed (" + reply.error + ").";
    return "The password may not have been changed: the server's answer was not understood.";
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
    form.add(wire::field::UserName, UserName->text)
        .add(wire::field::StudnetPhoneNuber, sPhoneNumber->text)
        .add(wire::field::ParentPhoneNuber, pPhoneNumber->text)
        .add(wire::field::ID, ID->text)
        .add(wire::field::SQ, SecurityQuestion->selected_text())
        .add(wire::field::SQA, SecurityQuestionAnswer->text);
    Reply reply = co_await backend().checked(wire::endpoint::ForgotPassword, form, LoadingScreen);
    if (reply.failed) {
        // Too busy to check the answer now: the panel says so for its time, then gets its
        // own words back, unless a later message took it meanwhile.
        if (reply.body == wire::reply::ServerBusy) {
            const std::string before = ErrorText->text;
            ErrorText->text = std::string(wire::reply::ServerBusy);
            co_await show_for(ErrorPanel, kErrorSeconds);
            if (ErrorText->text == wire::reply::ServerBusy)
                ErrorText->text = before;
        }
        co_return;
    }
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
    if (fault == PasswordFault::TooShort)
        ErrorText->text = kRule;
    if (fault == PasswordFault::None && ConfirmPassword->text == NewPassword->text) {
        platform().log.write("TMAM GEDAN");
        Form form;
        form.add(wire::field::Password, NewPassword->text).add(wire::field::ID, ID->text);
        Reply reply =
            co_await backend().checked(wire::endpoint::ChangePassword, form, LoadingScreen);
        // A failure's error text is already in the log.
        if (!reply.failed)
            platform().log.write(reply.text);
        // A change that failed must not look done: the outcome is shown either way.
        const std::string outcome =
            !reply.failed && reply.text == kChanged ? std::string(kChanged) : changeRefused(reply);
        const std::string before = ErrorText->text;
        ErrorText->text = outcome;
        co_await show_for(ErrorPanel, kOutcomeSeconds);
        // The panel gets its text back, unless a later message took it meanwhile.
        if (ErrorText->text == outcome)
            ErrorText->text = before;
        co_return;
    }
    // A missing digit or an all-number password shows the panel with whatever it says now.
    if (fault == PasswordFault::None)
        ErrorText->text = kMismatch;
    co_await show_for(ErrorPanel, kErrorSeconds);
}

} // namespace sabora
