#pragma once
// Screen 19: staff enter one mark of one student at a time. The screen never reloads: after
// each notice it is back at the id step with the id and the mark still typed.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class Update_Grades : public Controller {
public:
    using Controller::Controller;

    TextField* IDField{};
    TextField* GradeField{};
    Panel* ChoicePanel{};
    Panel* GradesPanel{};
    Panel* DonePanel{};
    Panel* ErrorPanel{};
    Dropdown* ChooseExamOrQuiz{};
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
    void fillQuizes();
    void fillExams();
    void CallUpdate();
    void ChangeID();

    Task CheckID();
    Task UpdateChoosen();
    Task DoneUpdating();

private:
    // ErrorPanel with that message, for the notice's time.
    ShowFor errorNotice(const char* message);
};

} // namespace sabora
