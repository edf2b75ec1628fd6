#pragma once
// Screen 12: publishes the address of the answer key of one quiz or one monthly exam.
#include <string>
#include <vector>

#include "screens/staff/Publisher.h"

namespace sabora {

class upload_answers : public Publisher {
public:
    using Publisher::Publisher;

    TextField* quizField{};
    TextField* examField{};
    Panel* DonePanel{};
    Dropdown* quizDD{};
    Dropdown* examDD{};
    Button* Fix{};
    Panel* LoadingScreen{};

    void start() override;

    void FillQAnswers();
    void FillEAnswers();
    void ShowPanel(Panel* MyPanel);
    void HidePanel(Panel* MyPanel);
    // Append the answer-key identifiers after the options the dropdown already has.
    void fillQuizes(Dropdown* quizesDropdown);
    void fillExams(Dropdown* examsDropdown);

    Task Upload_QAnswers();
    Task Upload_EAnswers();

    // q1_1, q1_2, ..., q10_4: month-major, four quizzes a month.
    static std::vector<std::string> quizIdentifiers();
    // e1 to e10.
    static std::vector<std::string> examIdentifiers();
};

} // namespace sabora
