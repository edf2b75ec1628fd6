/*
 * Builds the answer keys screen as three panels over one area: a choice of list, the quiz list and
 * the exam list. A choice button starts the matching fill and swaps the first panel for that
 * list's panel; the list's own button swaps back. The controller holds the panel and dropdown
 * pointers that these steps share.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/guide_answers.h"

namespace sabora {
namespace {

constexpr Rect kPanelArea{0, 60, kCanvasWidth, 540};

// The view of one list: its dropdown, the button that opens the pick, and the way back to the
// choice of lists.
Dropdown& listView(Screen& screen, guide_answers& c, Panel& view, const std::string& viewField,
                   const std::string& list, const std::string& caption) {
    using namespace layout;
    // Both list views can use the same coordinates because only one of their panels is meant to be
    // shown at a time.
    Column column(312, 110, 400, 14);
    label(screen, &view, "GuideAnswersScreen." + list + ".Caption", caption, column.row(),
          TextStyle::centred(1.2f));
    // The dropdown starts with no options at all; the reference is returned so that the caller can
    // store it in the controller.
    auto& options = dropdown(screen, &view, "guide_answers." + list, {}, column.row());
    column.skip(6);
    button(screen, &view, "guide_answers.GoToURL(" + list + ")", "Open", column.row(48),
           [&c, &options] { c.GoToURL(options); });
    button(screen, &view, "guide_answers.HidePanel(" + viewField + ")", "Other answer keys",
           column.row(48), [&c, &view] {
               c.HidePanel(view);
               c.ShowPanel(*c.firstPanel);
           });
    return options;
}

} // namespace

void buildGuideAnswersScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Answer keys");
    auto& c = screen.make<guide_answers>(app);

    // The panels must exist before the list views are built, since those calls dereference them.
    // Only this one starts shown.
    c.firstPanel = &panel(screen, nullptr, "guide_answers.firstPanel", kPanelArea, true);
    c.quizesPanel = &panel(screen, nullptr, "guide_answers.quizesPanel", kPanelArea, false);
    c.examsPanel = &panel(screen, nullptr, "guide_answers.examsPanel", kPanelArea, false);

    Column column(312, 150, 400, 20);
    label(screen, c.firstPanel, "GuideAnswersScreen.Choose", "Which answer keys?", column.row(),
          TextStyle::centred(1.2f));
    // The panel pointers are read through the controller at the tap, not copied when the button is
    // made.
    button(screen, c.firstPanel, "guide_answers.FillGuideAnswers", "Quizzes", column.row(56), [&c] {
        c.FillGuideAnswers();
        c.HidePanel(*c.firstPanel);
        c.ShowPanel(*c.quizesPanel);
    });
    button(screen, c.firstPanel, "guide_answers.FillExamsAnswers", "Monthly exams", column.row(56),
           [&c] {
               c.FillExamsAnswers();
               c.HidePanel(*c.firstPanel);
               c.ShowPanel(*c.examsPanel);
           });

    c.qGuideAnswers =
        &listView(screen, c, *c.quizesPanel, "quizesPanel", "qGuideAnswers", "Quiz answer keys");
    c.eGuideAnswers =
        &listView(screen, c, *c.examsPanel, "examsPanel", "eGuideAnswers", "Exam answer keys");
    refusedAddressNotice(screen);
    c.LoadingScreen = &loadingOverlay(screen, "guide_answers.LoadingScreen");
}

} // namespace sabora
