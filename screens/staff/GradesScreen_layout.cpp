#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Update_Grades.h"

namespace sabora {
namespace {

using namespace layout;

constexpr float kX = 262, kWidth = 500;

// The id step: always on view; the two steps after it open below.
void buildIdStep(Screen& screen, Update_Grades& c, Column& column) {
    label(screen, nullptr, "GradesScreen.IdHint", "Type the student's id, then check it.",
          column.row(36), TextStyle::centred(1.1f));
    auto [id, check] = column.split(0.6f);
    c.IDField = &field(screen, nullptr, "Update_Grades.IDField", "Student id", id);
    button(screen, nullptr, "Update_Grades.CallCheckID", "Check the id", check,
           [&c] { c.CallCheckID(); });
}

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
    const auto [mark, save] = column.split(0.6f, 44);
    auto& grades = panel(screen, nullptr, "Update_Grades.GradesPanel",
                         {0, key.y - 4, kCanvasWidth, save.y + save.h - key.y + 8}, false);
    c.GradesPanel = &grades;
    // Filled with the chosen kind's keys.
    c.ChooseExamOrQuiz = &dropdown(screen, &grades, "Update_Grades.ChooseExamOrQuiz", {}, key);
    c.GradeField = &field(screen, &grades, "Update_Grades.GradeField", "Mark", mark);
    button(screen, &grades, "Update_Grades.CallUpdate", "Save the mark", save,
           [&c] { c.CallUpdate(); });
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

void buildGradesScreen(Screen& screen, App& app) {
    navigation(screen, app);
    title(screen, "Enter marks");
    auto& c = screen.make<Update_Grades>(app);
    Column column(kX, 90, kWidth, 16);
    buildIdStep(screen, c, column);
    column.skip(10);
    buildChoiceStep(screen, c, column);
    buildGradesStep(screen, c, column);
    c.DonePanel = &notice(screen, "Update_Grades.DonePanel", "Update_Grades.DonePanel.Text",
                          "The mark was saved.", nullptr);
    c.ErrorPanel = &notice(screen, "Update_Grades.ErrorPanel", "Update_Grades.ERROR",
                           Update_Grades::kIdNotFound, &c.ERROR);
    c.LoadingScreen = &loadingOverlay(screen, "Update_Grades.LoadingScreen");
}

} // namespace sabora
