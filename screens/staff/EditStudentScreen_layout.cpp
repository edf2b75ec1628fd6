/*
 * Builds the screen for editing one column of a student's record: an ID step, a choice of column,
 * and a value box with a Save button for that column. The table kColumnPanels drives both the
 * dropdown and the boxes, so the text chosen in Rows is the same string that Save passes to
 * CallUpdate(). The builders share one Column and take their space from it in turn, so their call
 * order is the order down the screen.
 */
#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/StudentIdCheck_layout.h"
#include "screens/staff/Update_Data.h"

namespace sabora {
namespace {

using namespace layout;

constexpr float kX = 262, kWidth = 500;

// One panel per editable column, all in the same place: the choice shows one at a time.
struct ColumnPanel {
    const char* column; // the option text of Rows, and the name the server knows
    const char* panel;
    const char* field;
    const char* placeholder;
    // Pointers to members let one loop fill a different pair of Update_Data fields for each row.
    Panel* Update_Data::*panelSlot;
    TextField* Update_Data::*fieldSlot;
};

// The order here is the dropdown's order after its prompt at index 0, so "Name" is choice 1 and
// "Location" choice 6. A new column needs a row here, a larger array size and two members in
// Update_Data.
constexpr std::array<ColumnPanel, 6> kColumnPanels{{
    {"Name", "Update_Data.NamePanel", "Update_Data.NameField", "New name", &Update_Data::NamePanel,
     &Update_Data::NameField},
    {"Student_Mobile_Number", "Update_Data.StudentPhonePanel", "Update_Data.StudentPhoneField",
     "New student mobile", &Update_Data::StudentPhonePanel, &Update_Data::StudentPhoneField},
    {"Parent_Mobile_Number", "Update_Data.ParentPhonePanel", "Update_Data.ParentPhoneField",
     "New parent mobile", &Update_Data::ParentPhonePanel, &Update_Data::ParentPhoneField},
    {"Home_Phone_Number", "Update_Data.HomePhonePanel", "Update_Data.HomePhoneField",
     "New home phone", &Update_Data::HomePhonePanel, &Update_Data::HomePhoneField},
    {"School", "Update_Data.SchoolPanel", "Update_Data.SchoolField", "New school",
     &Update_Data::SchoolPanel, &Update_Data::SchoolField},
    {"Location", "Update_Data.LocationPanel", "Update_Data.LocationField", "New location",
     &Update_Data::LocationPanel, &Update_Data::LocationField},
}};

void buildChoiceStep(Screen& screen, Update_Data& c, Column& column) {
    const Rect rows = column.row();
    const auto [all, only] = column.split(0.5f);
    // Spans the dropdown row and the button row with a margin of 4 above and below. With rows.y =
    // 200, all.y = 250 and all.h = 40, it starts at 196 and is 98 high, ending at 294.
    auto& choice = panel(screen, nullptr, "Update_Data.ChoicePanel",
                         {0, rows.y - 4, kCanvasWidth, all.y + all.h - rows.y + 8}, false);
    c.ChoicePanel = &choice;
    std::vector<std::string> options{"Choose what to change"};
    for (const ColumnPanel& p : kColumnPanels)
        options.emplace_back(p.column);
    c.Rows = &dropdown(screen, &choice, "Update_Data.Rows", std::move(options), rows);
    c.Rows->on_change.push_back([&c] { c.ChosenUpdateFromDb(); });
    button(screen, &choice, "Update_Data.ClearAllFields", "Start over", all,
           [&c] { c.ClearAllFields(); });
    button(screen, &choice, "Update_Data.ClearFieldsOnly", "Clear the field", only,
           [&c] { c.ClearFieldsOnly(); });
}

void buildColumnPanels(Screen& screen, Update_Data& c, Column& column) {
    // Split once, outside the loop, so the boxes share one place; splitting inside it would take
    // new space for each of them.
    const auto [value, save] = column.split(0.65f, 44);
    for (const ColumnPanel& p : kColumnPanels) {
        auto& box =
            panel(screen, nullptr, p.panel, {0, value.y - 4, kCanvasWidth, value.h + 8}, false);
        c.*p.panelSlot = &box;
        c.*p.fieldSlot = &field(screen, &box, p.field, p.placeholder, value);
        // Captured by value, because the click comes long after this loop variable is gone.
        const std::string choice = p.column;
        button(screen, &box, "Update_Data.CallUpdate(" + choice + ")", "Save", save,
               [&c, choice] { c.CallUpdate(choice); });
    }
}

} // namespace

void buildEditStudentScreen(Screen& screen, App& app) {
    navigation(screen, app);
    title(screen, "Edit a student");
    auto& c = screen.make<Update_Data>(app);
    Column column(kX, 90, kWidth, 16);
    studentIdStep(screen, c, column, "EditStudentScreen.IdHint", "Update_Data");
    column.skip(10);
    // The choice comes before the boxes in the column, so the value box appears below the dropdown
    // that selects it.
    buildChoiceStep(screen, c, column);
    buildColumnPanels(screen, c, column);
    studentIdNotices(screen, c, "Update_Data", "The record was saved.");
}

} // namespace sabora
