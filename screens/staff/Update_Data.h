#pragma once
// Screen 6: staff change one column of a student's record at a time. After each update, and
// after an id that is not found, the screen reloads so the next edit starts clean.
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class Update_Data : public Controller {
public:
    using Controller::Controller;

    TextField* IDField{};
    TextField* NameField{};
    TextField* StudentPhoneField{};
    TextField* ParentPhoneField{};
    TextField* HomePhoneField{};
    TextField* SchoolField{};
    TextField* LocationField{};
    Panel* ChoicePanel{};
    Panel* NamePanel{};
    Panel* StudentPhonePanel{};
    Panel* ParentPhonePanel{};
    Panel* HomePhonePanel{};
    Panel* SchoolPanel{};
    Panel* LocationPanel{};
    Panel* DonePanel{};
    Panel* ErrorPanel{};
    Panel* LoadingScreen{};
    Label* ERROR{};
    Dropdown* Rows{};

    static constexpr double kNoticeSeconds = 1;
    static constexpr const char* kUnknownId = "ERROR";
    static constexpr const char* kIdNotFound = "ID Not found !";
    static constexpr const char* kNoAnswer = "Connection problem:\nthe id was not checked.";
    static constexpr const char* kNotSaved = "Connection problem:\nnothing was saved.";
    static constexpr const char* kIdNotANumber = "The student id must be\na whole number.";

    void CallCheckID();
    void ChosenUpdateFromDb();
    // `choice` names the layout's button; the column always comes from Rows.
    void CallUpdate(const std::string& choice);
    void ClearAllFields();
    void ClearFieldsOnly();

    Task CheckID();
    Task UpdateChoosen();
    Task DoneUpdating();

private:
    void hideColumnPanels();
    // ErrorPanel with that message, for the notice's time.
    ShowFor errorNotice(const char* message);
};

} // namespace sabora
