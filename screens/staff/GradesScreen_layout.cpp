/*
 * Lays out the screen where staff enter one student's mark in three steps: the student id, the
 * choice of quizzes or exams, then the key and the new mark. The builders store the widgets in the
 * Update_Grades controller and bind its methods as callbacks: picking a kind runs
 * ChosenUpdateFromDb, picking a key ShowCurrentMark, and the save button CallUpdate. The three
 * steps take their rows from one Column, so the order of the calls is their order down the screen.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/StudentIdCheck_layout.h"
#include "screens/staff/Update_Grades.h"

namespace sabora {
namespace {

using namespace layout;

constexpr float kX = 262, kWidth = 500;

void buildChoiceStep(Screen& screen, Update_Grades& c, Column& column) {
    const auto [kind, other] = column.split(0.6f);
    auto& choice = panel(screen, nullptr, "Update_Grades.ChoicePanel",
                         {0, kind.y - 4, kCanvasWidth, kind.h + 8}, false);
    c.ChoicePanel = &choice;
    // Only the index counts: 1 quizzes, 2 monthly exams.
    c.Rows = &dropdown(screen, &choice, "Update_Grades.Rows",
                       {"Choose quizzes or exams", "Quizzes", "Monthly exams"}, kind);
    c.Rows->on_change.push_back([&c] { c.ChosenUpdateFromDb(); });
    button(screen, &choice, "Update_Grades.ChangeID", "Another student", other,
           [&c] { c.ChangeID(); });
}

void buildGradesStep(Screen& screen, Update_Grades& c, Column& column) {
    const Rect key = column.row();
    const Rect current = column.row(24);
    const auto [mark, save] = column.split(0.6f, 44);
    // The panel reaches from 4 above the key row to 4 below the save button, whatever rows lie
    // between. With key.y 200, save.y 300 and save.h 44 it starts at 196 and is 152 high, ending
    // at 348.
    auto& grades = panel(screen, nullptr, "Update_Grades.GradesPanel",
                         {0, key.y - 4, kCanvasWidth, save.y + save.h - key.y + 8}, false);
    c.GradesPanel = &grades;
    // Filled with the chosen kind's keys.
    c.ChooseExamOrQuiz = &dropdown(screen, &grades, "Update_Grades.ChooseExamOrQuiz", {}, key);
    c.ChooseExamOrQuiz->on_change.push_back([&c] { c.ShowCurrentMark(); });
    c.CurrentMark = &label(screen, &grades, "Update_Grades.CurrentMark", "", current,
                           TextStyle::centred(0.95f));
    c.GradeField = &field(screen, &grades, "Update_Grades.GradeField", "Mark", mark);
    button(screen, &grades, "Update_Grades.CallUpdate", "Save the mark", save,
           [&c] { c.CallUpdate(); });
}

} // namespace

void buildGradesScreen(Screen& screen, App& app) {
    navigation(screen, app);
    title(screen, "Enter marks");
    auto& c = screen.make<Update_Grades>(app);
    Column column(kX, 90, kWidth, 16);
    studentIdStep(screen, c, column, "GradesScreen.IdHint", "Update_Grades");
    column.skip(10);
    buildChoiceStep(screen, c, column);
    buildGradesStep(screen, c, column);
    studentIdNotices(screen, c, "Update_Grades", "The mark was saved.");
}

} // namespace sabora
