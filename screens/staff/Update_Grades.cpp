#include "screens/staff/Update_Grades.h"

#include <optional>
#include <string>
#include <vector>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/AssessmentKey.h"
#include "wire/Text.h"

namespace sabora {
namespace {

enum Kind { NoKind = 0, Quizzes = 1, Exams = 2 };

// The key lists replace each other; the selected key stays inside the list.
void replaceKeys(Dropdown& dropdown, std::vector<std::string> keys) {
    dropdown.options = std::move(keys);
    dropdown.clamp_selection();
}

} // namespace

void Update_Grades::CallCheckID() {
    run(CheckID());
}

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

Task Update_Grades::CheckID() {
    Form form;
    form.add("ID", IDField->text).add("AdminID", user().id);
    Reply reply = co_await backend().unchecked("ValidateID.php", form, LoadingScreen);
    // Unchecked, but a lost connection confirms nothing: back to the id step, as for an
    // unknown id, with a message that says why.
    const bool lost = reply.lost();
    platform().log.write(lost ? reply.error : reply.text);
    if (!lost && reply.text != kUnknownId) {
        ChoicePanel->set_shown(true);
        // The kind chosen before a notice is still selected: its keys come back at once.
        ChosenUpdateFromDb();
        co_return;
    }
    ERROR->text = lost ? kNoAnswer : kIdNotFound;
    ErrorPanel->set_shown(true);
    GradesPanel->set_shown(false);
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    ErrorPanel->set_shown(false);
}

Task Update_Grades::UpdateChoosen() {
    const std::string key = ChooseExamOrQuiz->selected_text();
    const std::string mark = GradeField->text;
    const std::optional<std::int32_t> id = parseInt32(IDField->text);
    if (!id) {
        co_await errorNotice(kIdNotANumber);
        co_return;
    }
    Form form;
    form.add("NewValue", mark)
        .add("UPDATEx", key)
        .add(key, key)
        .add("AdminID", user().id)
        .add("ID", *id);
    Reply reply = co_await backend().unchecked("Update_Student.php", form, LoadingScreen);
    if (reply.lost()) {
        // Nothing was stored: the key step stays as it is, so the mark can be sent again.
        platform().log.write(reply.error);
        co_await errorNotice(kNotSaved);
        co_return;
    }
    platform().log.write(reply.text);
    run(DoneUpdating());
}

ShowFor Update_Grades::errorNotice(const char* message) {
    ERROR->text = message;
    return show_for(ErrorPanel, kNoticeSeconds);
}

Task Update_Grades::DoneUpdating() {
    DonePanel->set_shown(true);
    GradesPanel->set_shown(false);
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    DonePanel->set_shown(false);
}

} // namespace sabora
