/*
 * Lets staff pick a quiz or an exam for a student, see the mark held now and send a new one.
 * Choosing a kind fills the key list through showKeys, ReadCurrentMark fetches the old mark, and
 * UpdateChoosen checks the entry before the inherited saveValue sends it. The counter m_reads
 * numbers the reads, so a reply overtaken by a change of kind, a newer read or a save is ignored.
 */
#include "screens/staff/Update_Grades.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "wire/AssessmentKey.h"
#include "wire/Endpoints.h"
#include "wire/Marks.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// These values are compared with Rows->selected directly, so they must follow the order of its
// options.
enum Kind { NoKind = 0, Quizzes = 1, Exams = 2 };

} // namespace

void Update_Grades::ChosenUpdateFromDb() {
    switch (Rows->selected) {
    case NoKind:
        // m_kindShown is not reset, so returning to the same kind keeps its key and the typed
        // mark.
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

void Update_Grades::showKeys(int kind, std::vector<std::string> keys) {
    // The key lists replace each other; the same kind again keeps the key picked.
    ChooseExamOrQuiz->options = std::move(keys);
    if (kind == m_kindShown) {
        ChooseExamOrQuiz->clamp_selection();
        return;
    }
    // The same position in the other list would name a different assessment, so the selection is
    // dropped rather than carried over.
    ChooseExamOrQuiz->selected = -1;
    // A mark typed while m_kindShown is still NoKind is kept; going from Quizzes to Exams clears
    // it.
    if (m_kindShown != NoKind)
        GradeField->text.clear();
    if (CurrentMark)
        CurrentMark->text.clear();
    ++m_reads; // a mark still being read is the other kind's
    m_kindShown = kind;
}

void Update_Grades::fillQuizes() {
    showKeys(Quizzes, AssessmentKey::quizKeys());
}

void Update_Grades::fillExams() {
    showKeys(Exams, AssessmentKey::examKeys());
}

void Update_Grades::CallUpdate() {
    run(UpdateChoosen());
}

void Update_Grades::ChangeID() {
    ChoicePanel->set_shown(false);
    GradesPanel->set_shown(false);
}

void Update_Grades::ShowCurrentMark() {
    run(ReadCurrentMark());
}

void Update_Grades::idAccepted() {
    // This shows the marks panel again if a kind is still chosen, after ChangeID or hideSteps hid
    // it. A key still picked then needs a fresh read, since the id may be another student's.
    ChosenUpdateFromDb();
    if (isAssessmentKey(ChooseExamOrQuiz->selected_text()))
        ShowCurrentMark();
}

void Update_Grades::hideSteps() {
    GradesPanel->set_shown(false);
}

Task Update_Grades::UpdateChoosen() {
    const std::string key = ChooseExamOrQuiz->selected_text();
    if (!isAssessmentKey(key))
        return refuse(kNoKey);
    if (!readMark(GradeField->text))
        return refuse(kNotAMark);
    if (CurrentMark)
        CurrentMark->text.clear(); // what it showed is about to be overwritten
    // A read still waiting would otherwise put the old mark back on view after the save.
    ++m_reads;
    return saveValue(GradeField->text, key, key);
}

// Wraps the notice in a Task, so that UpdateChoosen can return either this or the save.
Task Update_Grades::refuse(const char* message) {
    co_await errorNotice(message);
}

Task Update_Grades::ReadCurrentMark() {
    // The number is taken before the early exits, so even a read that stops at once outdates the
    // one before it.
    const unsigned read = ++m_reads;
    const std::string key = ChooseExamOrQuiz->selected_text();
    const std::optional<std::int32_t> id = parseInt32(IDField->text);
    if (!CurrentMark)
        co_return;
    CurrentMark->text.clear();
    if (!isAssessmentKey(key) || !id)
        co_return;
    const bool quiz = isQuizKey(key);
    Form form;
    form.add(wire::field::ID, *id)
        .add(wire::field::AdminID, user().id)
        .add(quiz ? wire::field::QuizNum : wire::field::ExamNum, key);
    CurrentMark->text = std::string(kCurrentMark) + kReading;
    // No overlay: staff may type the new mark while the old one is read.
    const Reply reply = co_await backend().checked(
        quiz ? wire::endpoint::Get_Quiz : wire::endpoint::Get_Exam, form);
    // If this read is number 4 and another has begun, m_reads is 5, and the label is left to the
    // newer one.
    if (read != m_reads)
        co_return;
    const auto fields = splitReply(reply.text, '%');
    // The mark is the second part: "7%85" gives 85. A reply without the separator counts as
    // unread, while an empty second part shows kNoMarkYet.
    if (reply.failed || fields.size() < 2) {
        CurrentMark->text = std::string(kCurrentMark) + kUnread;
        co_return;
    }
    CurrentMark->text = kCurrentMark + (fields[1].empty() ? std::string(kNoMarkYet) : fields[1]);
}

} // namespace sabora
