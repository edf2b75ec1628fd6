#pragma once
// Screen 5: staff enrol a student with a name, a phone number, a quiz entry and a centre.
#include <string>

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
    Label* ErrorText{}; // the message of ErrorPanel
    Label* StudentId{}; // in DonePanel: the id the server gave the new student

    static constexpr const char* kStudentIdCaption = "Student id: ";
    static constexpr const char* kQuizNotAMark =
        "The quiz mark must be a number\nfrom 0 to 100, or blank.";

    static constexpr double kPanelSeconds = 1.0;

    void start() override;
    void update() override;

    void CallRegister();

    // A quiz entry that is not a mark (wire/Marks.h) sends nothing and says so.
    Task Register();

    // A phone number of exactly 8 or exactly 11 characters.
    static bool phoneLengthAccepted(const std::string& phone);

private:
    std::string m_connectionText; // ErrorPanel's own message, as the layout gave it
};

} // namespace sabora
