/*
 * Builds the form for adding a student and hands its widgets to a Registration controller through
 * that controller's pointers. The submit button calls CallRegister(), and the result panels and
 * loading overlay are created along with the form for the controller to use.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Registration.h"

namespace sabora {

void buildAddStudentScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Add a student");

    auto& c = screen.make<Registration>(app);
    Column column(312, 76, 400, 12);
    auto& heading = label(screen, nullptr, "AddStudentScreen.Heading", "إضافة طالب جديد",
                          column.row(48), TextStyle::centred(1.2f, true));
    c.NameField = &field(screen, nullptr, "Registration.NameField", "Student name", column.row());
    c.PhoneNumberField = &field(screen, nullptr, "Registration.PhoneNumberField",
                                "Phone number (8 or 11 digits)", column.row());
    c.Quiz = &field(screen, nullptr, "Registration.Quiz", "First quiz mark", column.row());
    c.Center = &field(screen, nullptr, "Registration.Center", "Centre", column.row());
    column.skip(6);
    c.submitbutton = &button(screen, nullptr, "Registration.submitbutton", "Add student",
                             column.row(48), [&c] { c.CallRegister(); });
    // Starts off, as the fields are still empty when the screen is built.
    c.submitbutton->interactable = false;

    // messagePanel() hands back its text label through this pointer, which the Fix button below
    // needs.
    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "Registration.DonePanel", "تمت إضافة الطالب", &done);
    // Belongs to DonePanel and starts empty, so it is not among the captions to be shaped.
    c.StudentId = &label(screen, c.DonePanel, "Registration.StudentId", "", {282, 322, 460, 36},
                         TextStyle::centred(1.1f));
    Label* error = nullptr;
    c.ErrorPanel = &messagePanel(screen, "Registration.ErrorPanel",
                                 "تعذر الاتصال بالخادم، حاول مرة أخرى", &error);
    c.ErrorText = error;
    c.LoadingScreen = &loadingOverlay(screen, "Registration.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    // Comes last because `done` and `error` are null until the two message panels have been made.
    c.Fix = &fixButton(screen, "Registration.Fix", fixer, {&heading, done, error});
}

} // namespace sabora
