#pragma once
// Screen 19: staff enter one mark of one student at a time. The screen never reloads: after
// each notice it is back at the id step with the id and the mark still typed.
#include <string>
#include <vector>

#include "screens/staff/StudentIdCheck.h"

namespace sabora {

class Update_Grades : public StudentIdCheck {
public:
    using StudentIdCheck::StudentIdCheck;

    TextField* GradeField{};
    Panel* GradesPanel{};
    Dropdown* ChooseExamOrQuiz{};
    // The mark stored under the key picked, read when it is picked, before it is overwritten.
    Label* CurrentMark{};

    static constexpr const char* kNoKey = "Pick the quiz or the exam first.";
    static constexpr const char* kNotAMark = "The mark must be a number\nfrom 0 to 100, or blank.";
    static constexpr const char* kCurrentMark = "Current mark: ";
    static constexpr const char* kNoMarkYet = "none yet";
    static constexpr const char* kReading = "reading...";
    static constexpr const char* kUnread = "could not be read";

    void ChosenUpdateFromDb();
    void fillQuizes();
    void fillExams();
    void CallUpdate();
    void ChangeID();
    // Bound to a change of the key picked: reads the mark it holds now.
    void ShowCurrentMark();

    // Sends nothing, with a notice saying why, when no key is picked or the mark is not a mark
    // (wire/Marks.h).
    Task UpdateChoosen();
    // Only the key picked last shows its mark.
    Task ReadCurrentMark();

protected:
    // The kind chosen before a notice is still selected: its keys come back at once, and the
    // mark of the key picked is read again, for the id may be another student's now.
    void idAccepted() override;
    void hideSteps() override;

private:
    // Fills the key list of a kind; a switch from the other kind picks no key and empties the
    // mark, so that nothing typed for a quiz is saved as an exam mark.
    void showKeys(int kind, std::vector<std::string> keys);
    Task refuse(const char* message);

    int m_kindShown = 0;
    unsigned m_reads = 0;
};

} // namespace sabora
