/*
 * Builds the monthly marks screen and stores pointers to its widgets in one Student_Mode
 * controller, which fills them later. A change of the month dropdown runs CallSendPHP, which shows
 * the data panel for a real month and writes the reply into its labels. The data panel and the
 * message box both start hidden.
 */
#include <string>
#include <vector>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/Student_Mode.h"

namespace sabora {
namespace {

// Puts kNoMonth first, so month n sits at index n. SendToPHP recognises a pick by comparing its
// text with these same constants, not by its index.
std::vector<std::string> monthOptions() {
    std::vector<std::string> options{std::string(Student_Mode::kNoMonth)};
    options.insert(options.end(), Student_Mode::kMonths.begin(), Student_Mode::kMonths.end());
    return options;
}

} // namespace

void buildMarksScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "My marks");
    auto& marks = screen.make<Student_Mode>(app);

    Column column(312, 64, 400, 10);
    // The controller's start() appends the user's name to this text, so the trailing space must
    // stay.
    marks.Welcome = &label(screen, nullptr, "Student_Mode.Welcome", "Welcome, ", column.row(36),
                           TextStyle::centred(1.1f));
    auto& heading = label(screen, nullptr, "MarksScreen.Heading", "درجاتك الشهرية", column.row(),
                          TextStyle::centred(1.2f));
    marks.Choices =
        &dropdown(screen, nullptr, "Student_Mode.Choices", monthOptions(), column.row());
    marks.Choices->on_change.push_back([&marks] { marks.CallSendPHP(); });

    column.skip(10);
    auto& data =
        panel(screen, nullptr, "Student_Mode.DataPanel", {312, column.y(), 400, 260}, false);
    marks.DataPanel = &data;
    // One label per row of the month's marks, named after the row's field, "-" until a mark.
    for (std::size_t i = 0; i < wire::kMonthMarks.size(); ++i) {
        const wire::MonthMark& row = wire::kMonthMarks[i];
        // Binds row i through a pointer to member, so "-" and later the mark land in the same
        // label: i = 0 sets Quiz1, i = 4 sets Exam.
        marks.*kMonthMarkLabels[i] =
            &label(screen, &data, "Student_Mode." + std::string(row.name),
                   std::string(row.label) + "-", column.row(), TextStyle::centred(1.1f));
    }

    auto& box = panel(screen, nullptr, "Student_Mode.ErrorPanel", {237, 230, 550, 140}, false);
    box.opaque = true;
    marks.ErrorPanel = &box;
    // Child rectangles use screen coordinates: x 252 lies 15 inside the box that starts at 237.
    marks.ErrorText = &label(screen, &box, "Student_Mode.ErrorText", "", {252, 280, 520, 40},
                             TextStyle::centred(1.2f));
    marks.LoadingScreen = &loadingOverlay(screen, "Student_Mode.LoadingScreen");
    auto& fixer = screen.make<ArabicTextFixer>(app);
    marks.Fix = &fixButton(screen, "Student_Mode.Fix", fixer, {&heading});
}

} // namespace sabora
