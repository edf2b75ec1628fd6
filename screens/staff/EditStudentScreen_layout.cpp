#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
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
    Panel* Update_Data::*panelSlot;
    TextField* Update_Data::*fieldSlot;
};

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

void buildIdStep(Screen& screen, Update_Data& c, Column& column) {
    label(screen, nullptr, "EditStudentScreen.IdHint", "Type the student's id, then check it.",
          column.row(36), TextStyle::centred(1.1f));
    auto [id, check] = column.split(0.6f);
    c.IDField = &field(screen, nullptr, "Update_Data.IDField", "Student id", id);
    button(screen, nullptr, "Update_Data.CallCheckID", "Check the id", check,
           [&c] { c.CallCheckID(); });
}

void buildChoiceStep(Screen& screen, Update_Data& c, Column& column) {
    const Rect rows = column.row();
    const auto [all, only] = column.split(0.5f);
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
    const auto [value, save] = column.split(0.65f, 44);
    for (const ColumnPanel& p : kColumnPanels) {
        auto& box =
            panel(screen, nullptr, p.panel, {0, value.y - 4, kCanvasWidth, value.h + 8}, false);
        c.*p.panelSlot = &box;
        c.*p.fieldSlot = &field(screen, &box, p.field, p.placeholder, value);
        const std::string choice = p.column;
        button(screen, &box, "Update_Data.CallUpdate(" + choice + ")", "Save", save,
               [&c, choice] { c.CallUpdate(choice); });
    }
}

// A message box with room for two lines, below the steps, so that what was typed stays in view.
Panel& notice(Screen& screen, std::string name, std::string textName, std::string text,
              Label** message) {
    auto& box = panel(screen, nullptr, std::move(name), {262, 390, 500, 140}, false);
    box.opaque = true;
    auto& words = label(screen, &box, std::move(textName), std::move(text), {282, 400, 460, 120},
                        TextStyle::centred(1.2f));
    if (message)
        *message = &words;
    return box;
}

} // namespace

void buildEditStudentScreen(Screen& screen, App& app) {
    navigation(screen, app);
    title(screen, "Edit a student");
    auto& c = screen.make<Update_Data>(app);
    Column column(kX, 90, kWidth, 16);
    buildIdStep(screen, c, column);
    column.skip(10);
    buildChoiceStep(screen, c, column);
    buildColumnPanels(screen, c, column);
    c.DonePanel = &notice(screen, "Update_Data.DonePanel", "Update_Data.DonePanel.Text",
                          "The record was saved.", nullptr);
    c.ErrorPanel = &notice(screen, "Update_Data.ErrorPanel", "Update_Data.ERROR",
                           Update_Data::kIdNotFound, &c.ERROR);
    c.LoadingScreen = &loadingOverlay(screen, "Update_Data.LoadingScreen");
}

} // namespace sabora
