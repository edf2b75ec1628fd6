#pragma once
// Screen 7: staff look a student up by id, then read the student's quiz and exam marks. Every
// lookup appends to the result labels; a fresh copy of the screen starts them over.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "screens/staff/IdCheckNotice.h"

namespace sabora {

class getUser : public Controller {
public:
    using Controller::Controller;

    Dropdown* quizesDropdown{};
    Dropdown* examsDropdown{};
    Button* b1{};
    Button* b2{};
    TextField* IDField{};
    std::int32_t ID{0};
    Label* QlblName{};
    Label* ElblName{};
    Label* lblQuizNum{};
    Label* lblExamNum{};
    Label* QlblGrade{};
    Label* ElblGrade{};
    std::string sName;
    std::string grade;
    Panel* LoadingScreen{};
    Panel* ErrorPanel{};
    Button* Fix{};
    // The message of ErrorPanel: the layout's text for an unknown id, idCheckNotice's when
    // the check confirmed nothing.
    Label* ERROR{};

    static constexpr double kErrorSeconds = 2;
    static constexpr const char* kUnknownId = "ERROR";
    static constexpr const char* kNoAnswer = kIdCheckNoAnswer;
    static constexpr const char* kExamNotice = "Looking up an exam mark";

    void start() override;

    void CallCheckID();
    void SetInteractable();
    void GetID();
    void fillQuizes();
    void fillExams();
    void getQuiz();
    void getExam();
    void getData();
    void ShowPanel(Panel& MyPanel);
    void HidePanel(Panel& MyPanel);
    void HideButton(Button& btn);
    void ShowDropdown(Dropdown& Dd);

    Task CheckID();
    Task GetQuiz(Dropdown& dropdown, std::int32_t id);
    Task GetExam(Dropdown& dropdown, std::int32_t id);
    Task getUsers();

private:
    // Takes name and mark from a mark reply and the part of the key the lookup asked for;
    // false, with one log line and nothing taken, when either is missing.
    bool readMark(const std::string& reply, const std::string& key, bool (*isKey)(std::string_view),
                  std::string_view keyPrefix, std::string& keyPart);
    std::string m_unknownIdText;
};

} // namespace sabora
