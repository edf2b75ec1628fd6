/*
 * Lets staff pick one column of a student's record and send a new value for it. The table kColumns
 * ties each column's name to its panel and field. ChosenUpdateFromDb opens the chosen panel,
 * CallUpdate starts UpdateChoosen, and the inherited saveValue sends the value; after a successful
 * save, afterNotice reopens the screen.
 */
#include "screens/staff/Update_Data.h"

#include <array>
#include <utility>

#include "app/Screens.h"

namespace sabora {
namespace {

// The editable columns in the order of Rows after its placeholder: index i + 1 is column i.
struct Column {
    const char* name;
    // Pointers to members let one constant table serve any controller object, applied through
    // this.
    Panel* Update_Data::*panel;
    TextField* Update_Data::*field;
};

constexpr std::array<Column, 6> kColumns{{
    {"Name", &Update_Data::NamePanel, &Update_Data::NameField},
    {"Student_Mobile_Number", &Update_Data::StudentPhonePanel, &Update_Data::StudentPhoneField},
    {"Parent_Mobile_Number", &Update_Data::ParentPhonePanel, &Update_Data::ParentPhoneField},
    {"Home_Phone_Number", &Update_Data::HomePhonePanel, &Update_Data::HomePhoneField},
    {"School", &Update_Data::SchoolPanel, &Update_Data::SchoolField},
    {"Location", &Update_Data::LocationPanel, &Update_Data::LocationField},
}};

constexpr int kPlaceholder = 0;

} // namespace

void Update_Data::ChosenUpdateFromDb() {
    const int index = Rows->selected;
    if (index == kPlaceholder) {
        hideSteps();
        return;
    }
    // Valid choices are 1 to 6; anything else, such as -1, leaves the panels as they are.
    if (index < 1 || index > static_cast<int>(kColumns.size()))
        return;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        // With index 2, entry 1 (Student_Mobile_Number) is shown and its field emptied, while the
        // other five panels are hidden and keep their text.
        const bool chosen = static_cast<int>(i) + 1 == index;
        (this->*kColumns[i].panel)->set_shown(chosen);
        if (chosen)
            (this->*kColumns[i].field)->text.clear();
    }
}

void Update_Data::CallUpdate(const std::string&) {
    run(UpdateChoosen());
}

void Update_Data::ClearAllFields() {
    ChoicePanel->set_shown(false);
    // A selection made from code is reported as a user's would be, so no column panel stays
    // shown behind the hidden choice.
    Rows->user_select(kPlaceholder);
    NamePanel->set_shown(false);
}

// Unlike ClearAllFields, this empties the fields and leaves Rows and ChoicePanel alone.
void Update_Data::ClearFieldsOnly() {
    for (const Column& column : kColumns) {
        (this->*column.panel)->set_shown(false);
        (this->*column.field)->text.clear();
    }
}

void Update_Data::hideSteps() {
    for (const Column& column : kColumns)
        (this->*column.panel)->set_shown(false);
}

void Update_Data::afterNotice() {
    open(EditStudentScreen);
}

Task Update_Data::UpdateChoosen() {
    // The column is matched by the option's text, while ChosenUpdateFromDb goes by position, so
    // kColumns must agree with Rows in both spelling and order.
    const std::string selected = Rows->selected_text();
    std::string newValue, updated;
    for (const Column& column : kColumns)
        if (selected == column.name) {
            newValue = (this->*column.field)->text;
            updated = selected;
        }
    // The strings move into saveValue's own parameters, so the task does not depend on this
    // function's locals after it returns.
    return saveValue(std::move(newValue), std::move(updated), selected);
}

} // namespace sabora
