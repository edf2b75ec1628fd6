#include "screens/student/Student_Mode.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/AssessmentKey.h"
#include "wire/Text.h"

namespace sabora {
namespace {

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

const std::string& Student_Mode::monthKey(const wire::MonthMark& mark, int n) const {
    const auto month = static_cast<std::size_t>(n - 1);
    if (mark.kind == wire::MarkKind::Exam)
        return ExamsNames[month];
    const auto quiz = static_cast<std::size_t>(mark.number - 1);
    return QuizesNames[AssessmentKey::kQuizzesPerMonth * month + quiz];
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
    if (const int n = monthOf(picked); n != 0)
        for (const wire::MonthMark& mark : wire::kMonthMarks)
            form.add(mark.name, monthKey(mark, n));
    form.add(wire::field::ID, user().id).add(wire::field::Teacher, user().ChoosenTeacherName);
    const Reply reply =
        co_await backend().unchecked(wire::endpoint::Student_Mode, form, LoadingScreen);
    // A lost connection is no answer, and the marks shown belong to another month or to none:
    // under the month picked the labels keep their names only.
    if (reply.lost()) {
        platform().log.write(reply.error);
        if (pick != m_picks)
            co_return;
        for (std::size_t i = 0; i < wire::kMonthMarks.size(); ++i)
            (this->*kMonthMarkLabels[i])->text = std::string(wire::kMonthMarks[i].label);
        if (ErrorPanel) {
            ErrorText->text = reply.status == 0     ? kConnectionFailed
                              : reply.status == 401 ? kSessionEnded
                                                    : kRefused;
            co_await show_for(ErrorPanel, kMessageSeconds);
        }
        co_return;
    }
    platform().log.write(reply.text);
    if (pick != m_picks)
        co_return;
    // A shorter reply fills the labels of the fields it has; fields after the fifth are unused.
    const auto fields = splitReply(reply.text, '%');
    for (std::size_t i = 0; i < wire::kMonthMarks.size() && i < fields.size(); ++i)
        (this->*kMonthMarkLabels[i])->text = std::string(wire::kMonthMarks[i].label) + fields[i];
}

} // namespace sabora
