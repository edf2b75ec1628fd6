#include "screens/student/guide_answers.h"

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// Answer keys are published four quizzes to a month.
constexpr std::size_t kQuizzesPerMonth = 4;

// Each entry of a list is followed by the separator: the part after the last one is none.
std::size_t entries(const std::string& reply) {
    return splitReply(reply, guide_answers::kSeparator).size() - 1;
}

std::string quizName(std::size_t entry) {
    return "Quiz " + std::to_string(entry / kQuizzesPerMonth + 1) + "." +
           std::to_string(entry % kQuizzesPerMonth + 1);
}

std::string examName(std::size_t entry) {
    return "Exam " + std::to_string(entry + 1);
}

} // namespace

void guide_answers::FillGuideAnswers() {
    run(Fill_Quizes_Answers());
}

void guide_answers::FillExamsAnswers() {
    run(Fill_Exams_Answers());
}

void guide_answers::ShowPanel(Panel& panel) {
    panel.set_shown(true);
}

void guide_answers::HidePanel(Panel& panel) {
    panel.set_shown(false);
}

Task guide_answers::Fill_Quizes_Answers() {
    return fillList(wire::endpoint::Get_Guide_Answers, *qGuideAnswers, quizName, false);
}

Task guide_answers::Fill_Exams_Answers() {
    return fillList(wire::endpoint::Get_Exams_Answers, *eGuideAnswers, examName, true);
}

// Both lists: the chosen teacher's reply, one named option per entry, and the reply kept as
// the shared URLs. Only the exam list writes the reply to the log.
Task guide_answers::fillList(const wire::Endpoint& endpoint, Dropdown& list,
                             std::string (*name)(std::size_t), bool logReply) {
    Form form;
    form.add(wire::field::teacher, user().ChoosenTeacherName);
    Reply reply = co_await backend().checked(endpoint, form, LoadingScreen);
    if (reply.failed)
        co_return;
    for (std::size_t e = 0, n = entries(reply.text); e < n; ++e)
        list.options.push_back(name(e));
    URLs = std::move(reply.text);
    m_received = true;
    if (logReply)
        platform().log.write(URLs);
}

// Option k of either dropdown opens field k of the list received last. A dropdown without
// options has nothing picked, and an index past the list's fields opens nothing.
void guide_answers::GoToURL(const Dropdown& dropdown) {
    if (!m_received || dropdown.selected < 0)
        return;
    const auto k = static_cast<std::size_t>(dropdown.selected);
    const auto fields = splitReply(URLs, kSeparator);
    if (k >= dropdown.options.size() || k >= fields.size())
        return;
    myURL = fields[k];
    openAddress(myURL);
}

} // namespace sabora
