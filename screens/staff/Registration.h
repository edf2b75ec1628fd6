#pragma once
// Screen 5: staff enrol a student with a name, a phone number, a quiz entry and a centre.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class Registration : public Controller {
public:
    using Controller::Controller;

    TextField* NameField{};
    TextField* PhoneNumberField{};
    TextField* Quiz{};
    TextField* Center{};
    Panel* DonePanel{};
    Button* submitbutton{};
    Panel* LoadingScreen{};
    Button* Fix{};
    // Shown when the enrolment did not reach the server; the screen stays as typed.
    Panel* ErrorPanel{};

    static constexpr double kPanelSeconds = 1.0;

    void start() override;
    void update() override;

    void CallRegister();

    Task Register();

    // A phone number of exactly 8 or exactly 11 characters.
    static bool phoneLengthAccepted(const std::string& phone);
};

} // namespace sabora
