#pragma once
// Screen 6: staff change one column of a student's record at a time. After each update, and
// after an id that is not found, the screen reloads so the next edit starts clean.
#include <string>

#include "screens/staff/StudentIdCheck.h"

namespace sabora {

class Update_Data : public StudentIdCheck {
public:
    using StudentIdCheck::StudentIdCheck;

    TextField* NameField{};
    TextField* StudentPhoneField{};
    TextField* ParentPhoneField{};
    TextField* HomePhoneField{};
    TextField* SchoolField{};
    TextField* LocationField{};
    Panel* NamePanel{};
    Panel* StudentPhonePanel{};
    Panel* ParentPhonePanel{};
    Panel* HomePhonePanel{};
    Panel* SchoolPanel{};
    Panel* LocationPanel{};

    void ChosenUpdateFromDb();
    // `choice` names the layout's button; the column always comes from Rows.
    void CallUpdate(const std::string& choice);
    void ClearAllFields();
    void ClearFieldsOnly();

    Task UpdateChoosen();

protected:
    void hideSteps() override;
    // Each update and each id not found reloads the screen.
    void afterNotice() override;
};

} // namespace sabora
