#pragma once
// Screen 9: the answer keys that the chosen teacher published for quizzes and monthly exams,
// offered under generated names and opened as web addresses.
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"

namespace sabora {

class guide_answers : public Controller {
public:
    using Controller::Controller;

    Dropdown* qGuideAnswers{};
    Dropdown* eGuideAnswers{};
    Panel* firstPanel{};
    Panel* quizesPanel{};
    Panel* examsPanel{};
    std::string myURL;
    // The whole reply of the list received last, quizzes or exams: both dropdowns read it.
    std::string URLs;
    Panel* LoadingScreen{};

    static constexpr char kSeparator = '`';

    void FillGuideAnswers();
    void FillExamsAnswers();
    void ShowPanel(Panel& panel);
    void HidePanel(Panel& panel);
    void GoToURL(const Dropdown& dropdown);

    Task Fill_Quizes_Answers();
    Task Fill_Exams_Answers();

private:
    Task fillList(const wire::Endpoint& endpoint, Dropdown& list, std::string (*name)(std::size_t),
                  bool logReply);

    bool m_received{false}; // a list has arrived, so URLs holds one
};

} // namespace sabora
