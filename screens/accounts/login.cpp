#include "screens/accounts/login.h"

#include <optional>

#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// The reply's fields: id, account kind, name, phone number, centre; more are ignored.
constexpr std::size_t kReplyFields = 5;

} // namespace

void login::start() {
    Fix->click();
}

void login::update() {
    Login->interactable = !usernameField->text.empty() && !pwField->text.empty();
}

void login::Check_Credits() {
    run(VerifyLogin());
}

void login::Forgot_Password() {
    open(ForgotPasswordScreen);
}

Task login::VerifyLogin() {
    Form form;
    form.add(wire::field::UserName, usernameField->text).add(wire::field::Password, pwField->text);
    // Sent only when on, so a login that stays with the browser is the one it always was.
    if (StaySignedIn && StaySignedIn->selected == kStayOn)
        form.add(wire::field::StaySignedIn, "1");
    Reply reply =
        co_await backend().checked(wire::endpoint::Verify_Credentials, form, LoadingScreen);
    if (reply.failed) {
        if (reply.body == wire::reply::ServerBusy)
            co_await show_for(BusyPanel, kNoticeSeconds);
        co_return;
    }
    if (reply.text.find(kNoMatch) != std::string::npos) {
        co_await show_for(ErrorPanel, kErrorSeconds);
        co_return;
    }
    if (reply.text.find(wire::reply::SignInSlowed) != std::string::npos) {
        co_await show_for(SlowedPanel, kNoticeSeconds);
        co_return;
    }
    platform().log.write(reply.text);
    if (!storeUser(reply.text))
        co_return;
    // The session check's reply gives this device its device cookie, which keeps it able to
    // sign in as this name when the name is slowed for guesses from elsewhere (the login's own
    // reply carries the session's cookie). Nothing waits for it.
    backend().fire(wire::endpoint::Who_Am_I);
    open(user().state == kStaffKind ? StaffMenuScreen : StudentHomeScreen);
}

bool login::storeUser(const std::string& reply) {
    if (storeLoginReply(reply, user()))
        return true;
    platform().log.write("Login reply not understood: expected an account id and four more "
                         "fields separated by \"%\"; staying on the login screen");
    return false;
}

bool storeLoginReply(const std::string& reply, UserContext& context) {
    const auto fields = splitReply(reply, '%');
    const std::optional<std::int32_t> id = parseInt32(fields.front()); // never an empty split
    if (fields.size() < kReplyFields || !id)
        return false;
    context.id = *id;
    context.state = fields[1];
    context.Name = fields[2];
    context.Phone_Number = fields[3];
    context.Center = fields[4];
    return true;
}

} // namespace sabora
