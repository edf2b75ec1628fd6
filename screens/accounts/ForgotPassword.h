#pragma once
// Screen 22: a user who forgot the password proves who they are, then sets a new one.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class ForgotPassword : public Controller {
public:
    using Controller::Controller;

    // Page 1: the identity check. `ID` is the account id as typed; it goes out again with the
    // new password.
    TextField* UserName{};
    TextField* sPhoneNumber{};
    TextField* pPhoneNumber{};
    TextField* ID{};
    // Page 2: the new password.
    TextField* NewPassword{};
    TextField* ConfirmPassword{};
    Panel* ErrorPanel{};
    Panel* DataCheck{};
    Panel* ChangePassword{};
    Dropdown* SecurityQuestion{};
    TextField* SecurityQuestionAnswer{};
    Button* NextBtn{};
    Button* ConfirmBtn{};
    Label* ErrorText{};
    Panel* LoadingScreen{};

    static constexpr double kErrorSeconds = 1.5;
    static constexpr const char* kMismatch = "Passwords do not match!";
    // A password too short is not ignored without a word: the panel says the whole rule.
    static constexpr const char* kRule =
        "The password needs at least 6 characters, a digit, and must not be a number.";
    // The outcome of a change stays in the panel this long.
    static constexpr double kOutcomeSeconds = 2.0;
    static constexpr const char* kChanged = "Password changed.";

    void update() override;

    void RunVerify();
    void RunChange();

    Task Verify_Password();
    Task Change_Password();
};

} // namespace sabora
