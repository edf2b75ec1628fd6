#pragma once
// Screen 1: signs a user in and opens the staff menu or the student home.
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class login : public Controller {
public:
    using Controller::Controller;

    // The user context's id, state, Name, Phone_Number and Center are written by VerifyLogin.
    TextField* usernameField{};
    TextField* pwField{};
    Panel* ErrorPanel{};
    Button* Login{};
    Panel* LoadingScreen{};
    Button* Fix{};

    static constexpr double kErrorSeconds = 1.5;
    static constexpr const char* kNoMatch = "Not match found!";
    static constexpr const char* kStaffKind = "a";

    void start() override;
    void update() override;

    void Check_Credits();
    void Forgot_Password();

    Task VerifyLogin();

private:
    // Stores the five fields of an accepted reply; false, and nothing stored, when the reply
    // does not hold them.
    bool storeUser(const std::string& reply);
};

} // namespace sabora
