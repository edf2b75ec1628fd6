#include "screens/student/Student_Mode.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/AssessmentKey.h"
#include "wire/Text.h"

namespace sabora {
namespace {

constexpr std::array<const char*, 4> kQuizFields{"Quiz1", "Quiz2", "Quiz3", "Quiz4"};

// The month n of an option text, 0 when it names none.
int monthOf(std::string_view option) {
    const auto& months = Student_Mode::kMonths;
    const auto at = std::find(months.begin(), months.end(), option);
    return at == months.end() ? 0 : static_cast<int>(at - months.begin()) + 1;
}

} // namespace

void Student_Mode::start() {
    Fix->click();
    QuizesNames = AssessmentKey::quizKeys();
    ExamsNames = AssessmentKey::examKeys();
    Welcome->text += user().Name;
}

void Student_Mode::CallSendPHP() {
    run(SendToPHP());
}

Task Student_Mode::SendToPHP() {
    const unsigned pick = ++m_picks;
    const std::string picked = Choices->selected_text();
    if (picked == kNoMonth) {
        DataPanel->set_shown(false);
        co_return;
    }
    DataPanel->set_shown(true);
    Form form;
    if (const int n = monthOf(picked); n != 0) {
        const auto first = static_cast<std::size_t>(AssessmentKey::kQuizzesPerMonth * (n - 1));
        for (std::size_t k = 0; k < kQuizFields.size(); ++k)
            form.add(kQuizFields[k], QuizesNames[first + k]);
        form.add("Exam", ExamsNames[static_cast<std::size_t>(n - 1)]);
    }
    form.add("ID", user().id).add("Teacher", user().ChoosenTeacherName);
    const Reply reply = co_await backend().unchecked("Student_Mode.php", form, LoadingScreen);
    // A lost connection is no answer: the marks shown stay as they were.
    if (reply.lost()) {
        platform().log.write(reply.error);
        if (pick == m_picks && ErrorPanel) {
            ErrorText->text = kConnectionFailed;
            co_await show_for(ErrorPanel, kMessageSeconds);
        }
        co_return;
    }
    platform().log.write(reply.text);
    if (pick != m_picks)
        co_return;
    struct Mark {
        Label* label;
        const char* prefix;
    };
    const std::array<Mark, 5> marks{{{Quiz1, "Quiz 1: "},
                                     {Quiz2, "Quiz 2: "},
                                     {Quiz3, "Quiz 3: "},
                                     {Quiz4, "Quiz 4: "},
                                     {Exam, "Monthly Exam: "}}};
    // A shorter reply fills the labels of the fields it has; fields after the fifth are unused.
    const auto fields = splitReply(reply.text, '%');
    for (std::size_t i = 0; i < marks.size() && i < fields.size(); ++i)
        marks[i].label->text = marks[i].prefix + fields[i];
}

} // namespace sabora
