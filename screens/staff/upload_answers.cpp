/*
 * Publishes the address of an answer key together with the identifier picked for it. The fill
 * methods append identifiers to a dropdown, and the upload methods later send the selected text as
 * it stands, so the strings built here are the ones that get published.
 */
#include "screens/staff/upload_answers.h"

#include "wire/AssessmentKey.h"

namespace sabora {
namespace {

// The answer keys cover the same months and quizzes as the marks.
constexpr int kMonths = AssessmentKey::kMonths;
constexpr int kQuizzesAMonth = AssessmentKey::kQuizzesPerMonth;

void append(Dropdown* dropdown, const std::vector<std::string>& options) {
    dropdown->options.insert(dropdown->options.end(), options.begin(), options.end());
}

} // namespace

std::vector<std::string> upload_answers::quizIdentifiers() {
    std::vector<std::string> ids;
    // Quizzes vary fastest, so with four a month q3_2 stands at index (3 - 1) * 4 + (2 - 1) = 9 of
    // this list, counted from 0.
    for (int month = 1; month <= kMonths; ++month)
        for (int quiz = 1; quiz <= kQuizzesAMonth; ++quiz)
            ids.push_back("q" + std::to_string(month) + "_" + std::to_string(quiz));
    return ids;
}

std::vector<std::string> upload_answers::examIdentifiers() {
    std::vector<std::string> ids;
    for (int month = 1; month <= kMonths; ++month)
        ids.push_back("e" + std::to_string(month));
    return ids;
}

void upload_answers::start() {
    Fix->click();
}

void upload_answers::FillQAnswers() {
    run(Upload_QAnswers());
}

void upload_answers::FillEAnswers() {
    run(Upload_EAnswers());
}

void upload_answers::ShowPanel(Panel* MyPanel) {
    MyPanel->set_shown(true);
}

void upload_answers::HidePanel(Panel* MyPanel) {
    MyPanel->set_shown(false);
}

void upload_answers::fillQuizes(Dropdown* quizesDropdown) {
    append(quizesDropdown, quizIdentifiers());
}

void upload_answers::fillExams(Dropdown* examsDropdown) {
    append(examsDropdown, examIdentifiers());
}

// Not a coroutine itself: the field and the selection are read during this call, and publish's
// task is returned for run.
Task upload_answers::Upload_QAnswers() {
    return publish(publishing::kQuizAnswer, quizField->text, quizDD->selected_text(), LoadingScreen,
                   DonePanel);
}

Task upload_answers::Upload_EAnswers() {
    return publish(publishing::kExamAnswer, examField->text, examDD->selected_text(), LoadingScreen,
                   DonePanel);
}

} // namespace sabora
