#pragma once
// Screen 2: the three-page registration wizard of a new student and its submission.
//
// The screen's controller is "register"; that word is reserved in C++, so the class is spelt
// register_. Its widgets keep the controller's name (register.Name, register.Next1, ...).
#include "app/Backend.h"
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class register_ : public Controller {
public:
    using Controller::Controller;

    // Page 1: personal data and phone numbers.
    TextField* Name{};
    TextField* Student_Mobile{};
    TextField* Parent_Mobile{};
    TextField* Country_Code{};
    TextField* Home_Number{};
    Dropdown* Government{};
    Button* Next1{};
    // Page 2: school data.
    TextField* School{};
    TextField* OtherLocation{};
    Dropdown* Location{};
    Dropdown* Year{};
    Dropdown* Branch{};
    Button* Next2{};
    // Page 3: account data.
    TextField* UserName{};
    TextField* Password{};
    TextField* Confirm_Password{};
    TextField* SecurityQuestionAnswer{};
    Dropdown* SecurityQuestions{};
    Button* Next3{};
    Panel* FirstPanel{};
    Panel* SecondPanel{};
    Panel* ThirdPanel{};
    Panel* EngPanel{};
    Label* PasswordError{};
    Label* ConfirmationError{};
    Button* Fix{};
    // The submission.
    Panel* LoadingScreen{};
    Panel* DonePanel{};
    Label* Errors{};
    Panel* ErrorsPanel{};

    static constexpr double kWarningSeconds = 5;
    static constexpr double kMessageSeconds = 3;

    void start() override;
    // Checks the page being shown.
    void update() override;

    void Next1F();
    void Next2F();
    void Next3F();
    void Confirm_Registration();
    void ShowWarning();

    Task Show_Warning();
    Task Register_Student();

private:
    void checkFirstPage();
    void checkSecondPage();
    void checkThirdPage();
    void rebuildBranches();
    Form registration();
};

} // namespace sabora
