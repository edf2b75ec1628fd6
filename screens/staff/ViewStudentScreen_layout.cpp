/*
 * Builds the student lookup as three pages that share one rectangle, with the id page alone shown
 * at first. The button handlers keep references to the getUser controller and the
 * MainMenu_Manager; the two that leave the id page store the id, fill a key list and swap panels.
 * They read the page pointers when clicked, so the quiz and exam pages can be built after the
 * buttons that open them. Each page builder hands its widgets to the controller and returns its
 * Arabic labels, which are gathered for the fixer button that getUser::start clicks.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/getUser.h"

namespace sabora {
namespace {

using namespace layout;

constexpr Rect kPage{0, 60, kCanvasWidth, 540};
// Result lines grow with every lookup: they take the width of the screen.
constexpr float kResultX = 162, kResultWidth = 700;
// The order is name, key, mark, as resultLines reads them by index; swapping two entries would
// give two labels each other's names.
constexpr const char* kQuizLines[3] = {"getUser.QlblName", "getUser.lblQuizNum",
                                       "getUser.QlblGrade"};
constexpr const char* kExamLines[3] = {"getUser.ElblName", "getUser.lblExamNum",
                                       "getUser.ElblGrade"};

// A message box with room for two lines, below the id step, so that the typed id stays in view.
Panel& notice(Screen& screen, std::string name, std::string textName, std::string text,
              Label** message) {
    // Hidden until getUser::CheckID shows it for a moment. The message is inset by 20 at the sides
    // and 10 above and below: 262 + 20 = 282 and 500 - 2 * 20 = 460.
    auto& box = panel(screen, nullptr, std::move(name), {262, 340, 500, 140}, false);
    box.opaque = true;
    *message = &label(screen, &box, std::move(textName), std::move(text), {282, 350, 460, 120},
                      TextStyle::centred(1.2f));
    return box;
}

// The column comes by reference because the heading takes a row of it, and what the caller places
// next must follow that row.
Label& heading(Screen& screen, Panel& page, std::string name, std::string text, Column& column) {
    return label(screen, &page, std::move(name), std::move(text), column.row(44),
                 TextStyle::centred(1.3f));
}

// The id step: the id, its check, and the way on to the quizzes or the exams.
std::vector<Label*> buildIdPage(Screen& screen, getUser& c, MainMenu_Manager& nav) {
    auto& page = panel(screen, nullptr, "ViewStudentScreen.Page1", kPage, true);
    nav.FirstPanel = &page;
    Column column(312, 90, 400, 14);
    auto& hint = heading(screen, page, "ViewStudentScreen.IdHeading", "ابحث عن طالب برقمه", column);
    c.IDField = &field(screen, &page, "getUser.IDField", "Student id", column.row());
    button(screen, &page, "getUser.CallCheckID", "Check the id", column.row(44),
           [&c] { c.CallCheckID(); });
    column.skip(10);
    auto [quizzes, exams] = column.split(0.5f, 44);
    // GetID has to run before the lookups: they send the number stored in ID and do not read the
    // field again.
    c.b1 = &button(screen, &page, "getUser.b1", "Quiz marks", quizzes, [&c, &nav] {
        c.GetID();
        c.fillQuizes();
        c.HidePanel(*nav.FirstPanel);
        c.ShowPanel(*nav.SecondPanel);
    });
    c.b2 = &button(screen, &page, "getUser.b2", "Exam marks", exams, [&c, &nav] {
        c.GetID();
        c.fillExams();
        c.HidePanel(*nav.FirstPanel);
        c.ShowPanel(*nav.ThirdPanel);
    });
    // Enabled by the check, once it confirms the id.
    c.b1->interactable = false;
    c.b2->interactable = false;
    // The staff member's students go to the debug log only.
    button(screen, &page, "getUser.getData", "Write the student list to the log",
           {362, 520, 300, 36}, [&c] { c.getData(); });
    // The other captions of this page are English, so the heading is the one label the fixer needs
    // from it.
    return {&hint};
}

struct ResultLabels {
    Label* name;
    Label* key;
    Label* mark;
};

// Captions start with the colon: shaped right to left it stands between caption and value,
// since lookups append their values after the shaped caption.
ResultLabels resultLines(Screen& screen, Panel& page, float y, const char* const (&names)[3],
                         const char* keyCaption) {
    // The braces below matter: a braced list is evaluated left to right, so the three row() calls
    // give the rows to name, key and mark in that order. As arguments of an ordinary function call
    // they could run in another order.
    Column lines(kResultX, y, kResultWidth, 8);
    return {&label(screen, &page, names[0], ":الاسم", lines.row()),
            &label(screen, &page, names[1], keyCaption, lines.row()),
            &label(screen, &page, names[2], ":الدرجة", lines.row())};
}

std::vector<Label*> buildQuizPage(Screen& screen, getUser& c, MainMenu_Manager& nav) {
    auto& page = panel(screen, nullptr, "ViewStudentScreen.Page2", kPage, false);
    nav.SecondPanel = &page;
    Column column(212, 90, 600, 14);
    auto& title =
        heading(screen, page, "ViewStudentScreen.QuizHeading", "درجات الاختبارات القصيرة", column);
    auto [pick, show] = column.split(0.6f, 44);
    // The first option is a prompt. fillQuizes appends the keys after it, and getUser::readMark
    // shows nothing if the prompt is still selected when a reply arrives.
    c.quizesDropdown = &dropdown(screen, &page, "getUser.quizesDropdown", {"Choose a quiz"}, pick);
    button(screen, &page, "getUser.getQuiz", "Show the mark", show, [&c] { c.getQuiz(); });
    const ResultLabels lines = resultLines(screen, page, column.y() + 20, kQuizLines, ":الاختبار");
    c.QlblName = lines.name;
    c.lblQuizNum = lines.key;
    c.QlblGrade = lines.mark;
    return {&title, lines.name, lines.key, lines.mark};
}

std::vector<Label*> buildExamPage(Screen& screen, getUser& c, MainMenu_Manager& nav) {
    auto& page = panel(screen, nullptr, "ViewStudentScreen.Page3", kPage, false);
    nav.ThirdPanel = &page;
    Column column(212, 90, 600, 14);
    auto& title =
        heading(screen, page, "ViewStudentScreen.ExamHeading", "درجات الامتحانات الشهرية", column);
    auto [pick, show] = column.split(0.6f, 44);
    c.examsDropdown =
        &dropdown(screen, &page, "getUser.examsDropdown", {"Choose a monthly exam"}, pick);
    button(screen, &page, "getUser.getExam", "Show the mark", show, [&c] { c.getExam(); });
    const ResultLabels lines = resultLines(screen, page, column.y() + 20, kExamLines, ":الشهر");
    c.ElblName = lines.name;
    c.lblExamNum = lines.key;
    c.ElblGrade = lines.mark;
    return {&title, lines.name, lines.key, lines.mark};
}

} // namespace

void buildViewStudentScreen(Screen& screen, App& app) {
    auto& nav = navigation(screen, app);
    title(screen, "View a student");
    auto& c = screen.make<getUser>(app);
    std::vector<Label*> arabic = buildIdPage(screen, c, nav);
    // Both builders have the same signature, so one loop can run them and collect their labels.
    for (auto* pages : {&buildQuizPage, &buildExamPage}) {
        const auto more = pages(screen, c, nav);
        arabic.insert(arabic.end(), more.begin(), more.end());
    }
    c.ErrorPanel =
        &notice(screen, "getUser.ErrorPanel", "getUser.ERROR", "لا يوجد طالب بهذا الرقم", &c.ERROR);
    arabic.push_back(c.ERROR);
    c.LoadingScreen = &loadingOverlay(screen, "getUser.LoadingScreen");
    auto& fixer = screen.make<ArabicTextFixer>(app);
    // The list has to be complete by now. It holds the id heading, four labels from each result
    // page and the notice's message: 1 + 4 + 4 + 1 = 10. A new Arabic label must be added to it
    // before this call.
    c.Fix = &fixButton(screen, "getUser.Fix", fixer, arabic);
}

} // namespace sabora
