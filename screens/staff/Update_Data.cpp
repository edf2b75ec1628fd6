#include "screens/staff/Update_Data.h"

#include <array>
#include <optional>

#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// The editable columns in the order of Rows after its placeholder: index i + 1 is column i.
struct Column {
    const char* name;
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

void Update_Data::CallCheckID() {
    run(CheckID());
}

void Update_Data::ChosenUpdateFromDb() {
    const int index = Rows->selected;
    if (index == kPlaceholder) {
        hideColumnPanels();
        return;
    }
    if (index < 1 || index > static_cast<int>(kColumns.size()))
        return;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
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

void Update_Data::ClearFieldsOnly() {
    for (const Column& column : kColumns) {
        (this->*column.panel)->set_shown(false);
        (this->*column.field)->text.clear();
    }
}

void Update_Data::hideColumnPanels() {
    for (const Column& column : kColumns)
        (this->*column.panel)->set_shown(false);
}

ShowFor Update_Data::errorNotice(const char* message) {
    ERROR->text = message;
    return show_for(ErrorPanel, kNoticeSeconds);
}

Task Update_Data::CheckID() {
    Form form;
    form.add("ID", IDField->text).add("AdminID", user().id);
    Reply reply = co_await backend().unchecked("ValidateID.php", form, LoadingScreen);
    // Unchecked, but a lost connection confirms nothing: the id stays typed, and the screen
    // stays, so that the check can be made again.
    const bool lost = reply.lost();
    platform().log.write(lost ? reply.error : reply.text);
    if (!lost && reply.text != kUnknownId) {
        ChoicePanel->set_shown(true);
        co_return;
    }
    ERROR->text = lost ? kNoAnswer : kIdNotFound;
    ErrorPanel->set_shown(true);
    hideColumnPanels();
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    ErrorPanel->set_shown(false);
    if (!lost)
        open(EditStudentScreen);
}

Task Update_Data::UpdateChoosen() {
    const std::string selected = Rows->selected_text();
    std::string newValue, updated;
    for (const Column& column : kColumns)
        if (selected == column.name) {
            newValue = (this->*column.field)->text;
            updated = selected;
        }
    const std::optional<std::int32_t> id = parseInt32(IDField->text);
    if (!id) {
        co_await errorNotice(kIdNotANumber);
        co_return;
    }
    Form form;
    form.add("NewValue", newValue)
        .add("UPDATEx", updated)
        .add(updated, selected)
        .add("AdminID", user().id)
        .add("ID", *id);
    Reply reply = co_await backend().unchecked("Update_Student.php", form, LoadingScreen);
    if (reply.lost()) {
        // Nothing was stored: no reload, so what was typed is still there to send again.
        platform().log.write(reply.error);
        co_await errorNotice(kNotSaved);
        co_return;
    }
    platform().log.write(reply.text);
    run(DoneUpdating());
}

Task Update_Data::DoneUpdating() {
    DonePanel->set_shown(true);
    hideColumnPanels();
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    DonePanel->set_shown(false);
    open(EditStudentScreen);
}

} // namespace sabora
