/*
 * Checks a typed student id with the server, then looks up single quiz or exam marks and appends
 * them to the result labels. CheckID must confirm the id before the two page buttons become
 * usable; those buttons call GetID, which stores the number that later lookups send. GetQuiz and
 * GetExam run alike: they copy the picked key, await the reply and let readMark split it into
 * sName and grade, which both share. Requests are coroutines started with run, so the user can
 * change the widgets while one waits.
 */
#include "screens/staff/getUser.h"

#include <optional>
#include <vector>

#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/AssessmentKey.h"
#include "wire/Text.h"

namespace sabora {
namespace {

constexpr std::string_view kQuizPrefix = "Quiz";
constexpr std::string_view kExamPrefix = "Monthly_Exam_";
// The blanks that the labels gain before each appended part.
constexpr std::size_t kNameGap = 11;
constexpr std::size_t kGap = 6;

// Inserts at the end, so the prompt that the layout put first stays first.
void append(std::vector<std::string>& options, const std::vector<std::string>& keys) {
    options.insert(options.end(), keys.begin(), keys.end());
}

} // namespace

// The click comes before the copy, so the text remembered for an unknown id is the one the label
// holds after the fixer's button was clicked.
void getUser::start() {
    Fix->click();
    if (ERROR)
        m_unknownIdText = ERROR->text;
}

void getUser::CallCheckID() {
    run(CheckID());
}

void getUser::SetInteractable() {
    const bool typed = !IDField->text.empty();
    b1->interactable = typed;
    b2->interactable = typed;
}

// Text that does not parse leaves ID at its earlier value, which is 0 before the first success.
void getUser::GetID() {
    if (const std::optional<std::int32_t> id = parseInt32(IDField->text))
        ID = *id;
}

void getUser::fillQuizes() {
    append(quizesDropdown->options, AssessmentKey::quizKeys());
}

void getUser::fillExams() {
    append(examsDropdown->options, AssessmentKey::examKeys());
}

void getUser::getQuiz() {
    run(GetQuiz(*quizesDropdown, ID));
}

void getUser::getExam() {
    platform().log.write(kExamNotice);
    run(GetExam(*examsDropdown, ID));
}

void getUser::getData() {
    run(getUsers());
}

void getUser::ShowPanel(Panel& MyPanel) {
    MyPanel.set_shown(true);
}
void getUser::HidePanel(Panel& MyPanel) {
    MyPanel.set_shown(false);
}
void getUser::HideButton(Button& btn) {
    btn.set_shown(false);
}
void getUser::ShowDropdown(Dropdown& Dd) {
    Dd.set_shown(true);
}

// Three outcomes: a lost connection shows a notice and leaves the field open for another try,
// kUnknownId shows a notice and reopens the screen, and other replies lock the field and enable
// the page buttons.
Task getUser::CheckID() {
    Form form;
    form.add(wire::field::ID, IDField->text).add(wire::field::AdminID, user().id);
    Reply reply = co_await backend().unchecked(wire::endpoint::ValidateID, form, LoadingScreen);
    // Unchecked, but a lost connection must not pass for a confirmation: the id stays typed
    // and editable so that the check can be made again.
    if (reply.lost()) {
        platform().log.write(reply.error);
        if (ERROR)
            ERROR->text = idCheckNotice(reply);
        co_await show_for(ErrorPanel, kErrorSeconds);
        co_return;
    }
    platform().log.write(reply.text);
    // The label may still hold the notice of an earlier lost check, so the layout's text is put
    // back first. The screen is reopened only after the wait, or the notice would vanish with the
    // old copy.
    if (reply.text == kUnknownId) {
        if (ERROR)
            ERROR->text = m_unknownIdText;
        co_await show_for(ErrorPanel, kErrorSeconds);
        open(ViewStudentScreen);
        co_return;
    }
    // Once locked, the field still holds the same id when a page button calls GetID.
    IDField->interactable = false;
    SetInteractable();
}

// Both checks come before the first assignment, so a rejected reply leaves sName, grade and
// keyPart untouched. The key check also protects substr, which throws if the text is shorter than
// the prefix. For example, "Sara%85" gives the name "Sara" and the mark "85", and "Monthly_Exam_3"
// without its 13-character prefix gives "3".
bool getUser::readMark(const std::string& reply, const std::string& key,
                       bool (*isKey)(std::string_view), std::string_view keyPrefix,
                       std::string& keyPart) {
    const auto fields = splitReply(reply, '%');
    if (fields.size() < 2) {
        platform().log.write("Mark reply without a mark (name%mark expected); nothing shown");
        return false;
    }
    if (!isKey(key)) {
        platform().log.write("The option picked is not an assessment key: \"" + key +
                             "\"; nothing shown");
        return false;
    }
    sName = fields[0];
    grade = fields[1];
    keyPart = key.substr(keyPrefix.size());
    return true;
}

// The key is the one asked for: another pick while the reply is awaited is another lookup's.
Task getUser::GetQuiz(Dropdown& dropdown, std::int32_t id) {
    const std::string key = dropdown.selected_text();
    Form form;
    form.add(wire::field::ID, id)
        .add(wire::field::AdminID, user().id)
        .add(wire::field::QuizNum, key);
    Reply reply = co_await backend().checked(wire::endpoint::Get_Quiz, form, LoadingScreen);
    if (reply.failed) {
        // After the error text, which the exchange logged: the body that came with it.
        platform().log.write(reply.body);
        co_return;
    }
    std::string quiz;
    if (!readMark(reply.text, key, isQuizKey, kQuizPrefix, quiz))
        co_return;
    // Nothing is awaited between readMark and these appends, so the shared sName and grade still
    // belong to this reply. Earlier results stay: after marks 85 and 90 the label reads caption,
    // six blanks, 85, six blanks, 90.
    QlblName->text.append(kNameGap, ' ').append(sName);
    QlblGrade->text.append(kGap, ' ').append(grade);
    lblQuizNum->text.append(kGap, ' ').append(quiz);
    platform().log.write(sName);
}

Task getUser::GetExam(Dropdown& dropdown, std::int32_t id) {
    const std::string key = dropdown.selected_text();
    Form form;
    form.add(wire::field::ID, id)
        .add(wire::field::AdminID, user().id)
        .add(wire::field::ExamNum, key);
    platform().log.write(key);
    Reply reply = co_await backend().checked(wire::endpoint::Get_Exam, form, LoadingScreen);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    std::string month;
    if (!readMark(reply.text, key, isExamKey, kExamPrefix, month))
        co_return;
    ElblName->text.append(kNameGap, ' ').append(sName);
    ElblGrade->text.append(kGap, ' ').append(grade);
    lblExamNum->text.append(kGap, ' ').append(month);
}

Task getUser::getUsers() {
    Reply reply = co_await backend().checkedGet(wire::endpoint::Retrieve_Record);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    // Records are separated by "@", and two are needed because the first two are logged by index:
    // "a@b@c" logs "a" and "b".
    const auto records = splitReply(reply.text, '@');
    if (records.size() < 2) {
        platform().log.write("Student list with fewer than two records");
        co_return;
    }
    platform().log.write(records[0]);
    platform().log.write(records[1]);
}

} // namespace sabora
