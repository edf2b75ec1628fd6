#pragma once
// Screen 19: staff enter one mark of one student at a time. The screen never reloads: after
// each notice it is back at the id step with the id and the mark still typed.
#include "screens/staff/StudentIdCheck.h"

namespace sabora {

class Update_Grades : public StudentIdCheck {
public:
    using StudentIdCheck::StudentIdCheck;

    TextField* GradeField{};
    Panel* GradesPanel{};
    Dropdown* ChooseExamOrQuiz{};

    void ChosenUpdateFromDb();
    void fillQuizes();
    void fillExams();
    void CallUpdate();
    void ChangeID();

    Task UpdateChoosen();

protected:
    // The kind chosen before a notice is still selected: its keys come back at once.
    void idAccepted() override;
    void hideSteps() override;
};

} // namespace sabora
