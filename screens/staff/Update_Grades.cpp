#include "screens/staff/Update_Grades.h"

#include <string>
#include <vector>

#include "wire/AssessmentKey.h"

namespace sabora {
namespace {

enum Kind { NoKind = 0, Quizzes = 1, Exams = 2 };

// The key lists replace each other; the selected key stays inside the list.
void replaceKeys(Dropdown& dropdown, std::vector<std::string> keys) {
    dropdown.options = std::move(keys);
    dropdown.clamp_selection();
}

} // namespace

void Update_Grades::ChosenUpdateFromDb() {
    switch (Rows->selected) {
    case NoKind:
        GradesPanel->set_shown(false);
        break;
    case Quizzes:
        fillQuizes();
        GradesPanel->set_shown(true);
        break;
    case Exams:
        fillExams();
        GradesPanel->set_shown(true);
        break;
    default:
        break;
    }
}

void Update_Grades::fillQuizes() {
    replaceKeys(*ChooseExamOrQuiz, AssessmentKey::quizKeys());
}

void Update_Grades::fillExams() {
    replaceKeys(*ChooseExamOrQuiz, AssessmentKey::examKeys());
}

void Update_Grades::CallUpdate() {
    run(UpdateChoosen());
}

void Update_Grades::ChangeID() {
    ChoicePanel->set_shown(false);
    GradesPanel->set_shown(false);
}

void Update_Grades::idAccepted() {
    ChosenUpdateFromDb();
}

void Update_Grades::hideSteps() {
    GradesPanel->set_shown(false);
}

Task Update_Grades::UpdateChoosen() {
    const std::string key = ChooseExamOrQuiz->selected_text();
    return saveValue(GradeField->text, key, key);
}

} // namespace sabora
