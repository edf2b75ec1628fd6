/*
 * Lays out the screen where staff publish the address of an answer key for a quiz or a monthly
 * exam. A first page offers the two kinds, and each choice hides it and shows that kind's form;
 * both forms come from buildForm and differ in their names, heading and publish method. The pages
 * are also given to the navigation as its three panels, which is how Back returns from a form to
 * the choice. The dropdowns are filled once, while the screen is built.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/upload_answers.h"

namespace sabora {
namespace {

using namespace layout;

constexpr Rect kPage{0, 60, kCanvasWidth, 490};

// What the caller still needs from a finished form: the page for navigation and the choice
// buttons, the heading for the text fixer.
struct AnswerForm {
    Panel* page;
    Label* heading;
};

// One form: which quiz or exam, the address of its answer key, and the publish button.
AnswerForm buildForm(Screen& screen, upload_answers& c, const char* slot, const char* heading,
                     Dropdown*& which, TextField*& address, const char* whichName,
                     const char* addressName, const char* publishName,
                     void (upload_answers::*publish)()) {
    auto& page = panel(screen, nullptr, slot, kPage, false);
    Column column(312, 90, 400, 14);
    auto& title = label(screen, &page, std::string(slot) + ".Heading", heading, column.row(48),
                        TextStyle::centred(1.2f, true));
    // which and address are references to the controller's own pointers, so these assignments set
    // quizDD and quizField, or examDD and examField, directly.
    which = &dropdown(screen, &page, whichName, {}, column.row());
    address = &field(screen, &page, addressName, "Address of the answer key", column.row());
    column.skip(6);
    // publish is copied into the callback, as the parameter is gone once the form is built.
    button(screen, &page, publishName, "Publish", column.row(48),
           [&c, publish] { (c.*publish)(); });
    return {&page, &title};
}

} // namespace

void buildPublishAnswersScreen(Screen& screen, App& app) {
    auto& nav = navigation(screen, app);
    title(screen, "Publish answer keys");
    auto& c = screen.make<upload_answers>(app);

    // The first slot chooses a form; the other two are the forms, which Back leaves for it.
    auto& choice = panel(screen, nullptr, "MainMenu_Manager.FirstPanel", kPage, true);
    Column column(312, 90, 400, 14);
    auto& choose = label(screen, &choice, "PublishAnswersScreen.Heading", "نماذج الإجابات",
                         column.row(48), TextStyle::centred(1.2f, true));
    const AnswerForm quiz =
        buildForm(screen, c, "MainMenu_Manager.SecondPanel", "إجابات الاختبارات", c.quizDD,
                  c.quizField, "upload_answers.quizDD", "upload_answers.quizField",
                  "upload_answers.FillQAnswers", &upload_answers::FillQAnswers);
    const AnswerForm exam =
        buildForm(screen, c, "MainMenu_Manager.ThirdPanel", "إجابات الامتحانات الشهرية", c.examDD,
                  c.examField, "upload_answers.examDD", "upload_answers.examField",
                  "upload_answers.FillEAnswers", &upload_answers::FillEAnswers);
    nav.FirstPanel = &choice;
    nav.SecondPanel = quiz.page;
    nav.ThirdPanel = exam.page;
    // Each button's callback keeps its own copy of the page pointer, since form ends with its turn
    // of the loop.
    for (const auto& [name, caption, form] :
         {std::tuple{"upload_answers.ShowPanel(SecondPanel)", "Quiz answer keys", quiz.page},
          std::tuple{"upload_answers.ShowPanel(ThirdPanel)", "Exam answer keys", exam.page}})
        button(screen, &choice, name, caption, column.row(56), [&c, &choice, form = form] {
            c.HidePanel(&choice);
            c.ShowPanel(form);
        });

    // Each list once, as the screen is built, before staff choose.
    c.fillQuizes(c.quizDD);
    c.fillExams(c.examDD);

    // messagePanel hands back its label through this pointer, so that the fixer below can be given
    // the message along with the three headings.
    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "upload_answers.DonePanel", "تم نشر الإجابة", &done);
    c.LoadingScreen = &loadingOverlay(screen, "upload_answers.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    c.Fix = &fixButton(screen, "upload_answers.Fix", fixer,
                       {&choose, quiz.heading, exam.heading, done});
}

} // namespace sabora
