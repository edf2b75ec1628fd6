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
    // Off (0) or on (1): whether the session outlives the browser on this device.
    Dropdown* StaySignedIn{};
    Panel* ErrorPanel{};
    Button* Login{};
    Panel* LoadingScreen{};
    Button* Fix{};
    // The notices of a login turned down unchecked: the name is slowed after many failed
    // sign-ins, or the server is too busy to check passwords now.
    Panel* SlowedPanel{};
    Panel* BusyPanel{};

    static constexpr double kErrorSeconds = 1.5;
    static constexpr double kNoticeSeconds = 3.0;
    static constexpr int kStayOn = 1;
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

// Stores the id, kind, name, phone number and centre of a login reply (the session check's
// reply too) in the user context; false, and nothing stored, when the reply does not hold them.
bool storeLoginReply(const std::string& reply, UserContext& context);

} // namespace sabora
