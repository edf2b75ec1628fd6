/*
 * Builds the student home as a set of overlapping panels driven by one ManageStudentAccount
 * controller: a first choice, linking a new teacher, picking a linked one, and the buttons to the
 * other student screens. Each builder creates a panel, stores its widgets in the controller and
 * returns its Arabic captions. The main function runs the builders first, then gives the finished
 * panels to the navigation's Back slots and the collected captions to the fix button, so that
 * order matters.
 */
#include <array>
#include <string>
#include <vector>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/ManageStudentAccount.h"
#include "wire/Catalogue.h"

namespace sabora {
namespace {

using namespace layout;

// The panels of the two paths lie on top of each other below the header; one shows at a time.
constexpr Rect kPanelArea{0, 96, kCanvasWidth, 504};
// Also used for the fixed rectangle of the operations caption: 104 + 44 = 148, exactly where the
// teacher's name begins.
constexpr float kHeadingHeight = 44;

// Puts the placeholder at index 0 and moves each text up by one, so N texts give N + 1 options and
// texts[0] becomes option 1. Code that reads a selection by index has to allow for that shift.
template <std::size_t N>
std::vector<std::string> withPlaceholder(const char* placeholder,
                                         const std::array<std::string_view, N>& texts) {
    std::vector<std::string> options{placeholder};
    options.insert(options.end(), texts.begin(), texts.end());
    return options;
}

// Every teacher of the catalogue, in display form: the list the linked teachers are asked from.
std::vector<std::string> candidateTeachers() {
    std::vector<std::string> names;
    for (const auto& teacher : catalogue::kTeachers)
        names.emplace_back(teacher.displayName);
    return names;
}

// The column is taken by reference: the row used here moves the caller's position down, so the
// order of calls sets the order on screen.
Label& heading(Screen& screen, Panel& panel, std::string name, std::string text, Column& column) {
    return label(screen, &panel, std::move(name), std::move(text), column.row(kHeadingHeight),
                 TextStyle::centred(1.3f));
}

Label& hint(Screen& screen, Panel& panel, std::string name, std::string text, Column& column) {
    return label(screen, &panel, std::move(name), std::move(text), column.row(32),
                 TextStyle::centred(0.95f));
}

// The first choice: link a new teacher or pick a linked one.
std::vector<Label*> buildChoice(Screen& screen, ManageStudentAccount& home) {
    // The one panel of the four in kPanelArea that is created shown; the other three start hidden,
    // so the screen opens on this choice.
    auto& choice = panel(screen, nullptr, "ManageStudentAccount.ChoicePanel", kPanelArea, true);
    home.ChoicePanel = &choice;
    Column column(312, 120, 400, 18);
    auto& greeting =
        heading(screen, choice, "StudentHomeScreen.Greeting", "أهلاً بك، اختر ما تريد", column);
    column.skip(10);
    button(screen, &choice, "ManageStudentAccount.ConfirmChoosingTeacher", "My teachers",
           column.row(56), [&home] { home.ConfirmChoosingTeacher(); });
    button(screen, &choice, "ManageStudentAccount.AddTeacher", "Link a new teacher", column.row(56),
           [&home] { home.AddTeacher(); });
    column.skip(10);
    home.NotifyButton =
        &button(screen, &choice, "ManageStudentAccount.Notify",
                ManageStudentAccount::kNotifyCaption, column.row(48), [&home] { home.Notify(); });
    home.NotifyButton->set_shown(false); // until the host says it can subscribe
    // Handed back so that the caller can pass this Arabic caption to the fix button. The English
    // captions are left out.
    return {&greeting};
}

// Ties a branch's button to its subject dropdown, so one table drives both the building of the
// dropdowns and the switching between them.
struct Branch {
    const char* name; // the subject dropdown's field
    const char* caption;
    // A pointer to member, because the table is a compile-time constant and no controller exists
    // yet; home.*subjects gives the actual dropdown.
    Dropdown* ManageStudentAccount::*subjects;
};

// The order matters: buildSubjectDropdowns matches these rows by index with its own list of
// options.
constexpr std::array<Branch, 3> kBranches{{
    {"oloom", "Sciences", &ManageStudentAccount::oloom},
    {"ryada", "Mathematics", &ManageStudentAccount::ryada},
    {"adaby", "Literary", &ManageStudentAccount::adaby},
}};

// Creates the three subject dropdowns in the same rectangle, all hidden. They would cover each
// other, so at most one may be shown at a time.
void buildSubjectDropdowns(Screen& screen, ManageStudentAccount& home, Panel& subjects, Rect at) {
    // Same order as kBranches: index 0 holds the science subjects for oloom, 1 mathematics for
    // ryada, 2 literary for adaby. Reordering one array without the other would put subjects under
    // the wrong branch.
    const std::array<std::vector<std::string>, 3> options{
        withPlaceholder("Select a science subject", catalogue::kScienceSubjects),
        withPlaceholder("Select a mathematics subject", catalogue::kMathsSubjects),
        withPlaceholder("Select a literary subject", catalogue::kLiterarySubjects),
    };
    for (std::size_t i = 0; i < kBranches.size(); ++i) {
        auto& list =
            dropdown(screen, &subjects, std::string("ManageStudentAccount.") + kBranches[i].name,
                     options[i], at);
        list.set_shown(false); // the branch button shows its own
        // Capturing the reference binds to the dropdown itself, not to the loop's local name, so
        // the callback stays valid after the iteration ends. It tells getSubj which of the three
        // lists changed.
        list.on_change.push_back([&home, &list] { home.getSubj(list); });
        home.*kBranches[i].subjects = &list;
    }
}

// Linking a new teacher: the branch, then the subject, the teacher and the code.
std::vector<Label*> buildAddTeacher(Screen& screen, ManageStudentAccount& home) {
    auto& add = panel(screen, nullptr, "ManageStudentAccount.AddTeacherPanel", kPanelArea, false);
    home.AddTeacherPanel = &add;
    Column top(312, 100, 400, 10);
    auto& caption = heading(screen, add, "StudentHomeScreen.AddHeading", "إضافة مدرس جديد", top);

    // The branches and subjects panels share one area inside the add panel, with the branches
    // shown first. The heading has already taken its row, so top.y() is the position just below
    // it.
    auto& branches =
        panel(screen, &add, "ManageStudentAccount.BranchesPanel", {0, top.y(), 1024, 400}, true);
    home.BranchesPanel = &branches;
    auto& subjects =
        panel(screen, &add, "ManageStudentAccount.SubjPanel", {0, top.y(), 1024, 400}, false);
    home.SubjPanel = &subjects;

    // Each of the two panels gets its own column starting at the same height, so rows added to one
    // don't push down the other.
    Column branchColumn(362, top.y(), 300, 14);
    hint(screen, branches, "StudentHomeScreen.BranchHint", "Choose your branch", branchColumn);
    Column subjectColumn(312, top.y(), 400, 10);
    hint(screen, subjects, "StudentHomeScreen.SubjectHint", "Choose your subject", subjectColumn);
    // row() is called once here, so the three overlapping dropdowns take up a single row and the
    // next button follows directly below.
    buildSubjectDropdowns(screen, home, subjects, subjectColumn.row());

    for (const Branch& branch : kBranches) {
        const std::string name =
            std::string("ManageStudentAccount.SwitchPanels(") + branch.name + ")";
        // Shows the pressed branch's dropdown and hides the other two by comparing member
        // pointers: pressing ryada leaves ryada shown and hides oloom and adaby. This also clears
        // the dropdown of a branch chosen earlier. It runs before SwitchPanels, so the right list
        // is already set when that method is called.
        button(screen, &branches, name, branch.caption, branchColumn.row(50), [&home, branch] {
            for (const Branch& other : kBranches)
                (home.*other.subjects)->set_shown(other.subjects == branch.subjects);
            home.SwitchPanels();
        });
    }

    button(screen, &subjects, "ManageStudentAccount.Fill_Our_Teachers", "Show its teachers",
           subjectColumn.row(), [&home] { home.Fill_Our_Teachers(); });
    subjectColumn.skip(6);
    hint(screen, subjects, "StudentHomeScreen.TeacherHint",
         "Pick your teacher, then type their code", subjectColumn);
    // Empty until the server names the subject's teachers.
    home.TeachersDD =
        &dropdown(screen, &subjects, "ManageStudentAccount.TeachersDD", {}, subjectColumn.row());
    home.EnteredCode = &field(screen, &subjects, "ManageStudentAccount.EnteredCode",
                              "Code from your teacher", subjectColumn.row());
    button(screen, &subjects, "ManageStudentAccount.ConfirmAddingTeacher", "Link teacher",
           subjectColumn.row(46), [&home] { home.ConfirmAddingTeacher(); });
    return {&caption};
}

// Picking one of the linked teachers.
std::vector<Label*> buildChooseExisting(Screen& screen, ManageStudentAccount& home) {
    auto& existing =
        panel(screen, nullptr, "ManageStudentAccount.ChooseExisistingPanel", kPanelArea, false);
    home.ChooseExisistingPanel = &existing;
    Column column(312, 120, 400, 16);
    auto& caption =
        heading(screen, existing, "StudentHomeScreen.ExistingHeading", "مدرسوك", column);
    hint(screen, existing, "StudentHomeScreen.ExistingHint", "Choose the teacher to follow",
         column);
    // Created without options and without a placeholder, so there is nothing to select until the
    // list is filled.
    home.ChoosenTeacher_Choose = &dropdown(
        screen, &existing, "ManageStudentAccount.ChoosenTeacher_Choose", {}, column.row());
    button(screen, &existing, "ManageStudentAccount.ExistingTeacher", "Continue", column.row(48),
           [&home] { home.ExistingTeacher(); });
    return {&caption};
}

// The buttons that open the student screens.
std::vector<Label*> buildOperations(Screen& screen, ManageStudentAccount& home) {
    auto& operations =
        panel(screen, nullptr, "ManageStudentAccount.ChooseOperationPanel", kPanelArea, false);
    home.ChooseOperationPanel = &operations;
    auto& caption =
        label(screen, &operations, "StudentHomeScreen.OperationsHeading", "ماذا تريد أن ترى؟",
              {262, 104, 500, kHeadingHeight}, TextStyle::centred(1.3f));
    // The chosen teacher, named when it is picked.
    home.TeacherName = &label(screen, &operations, "ManageStudentAccount.TeacherName", "",
                              {262, 148, 500, 28}, TextStyle::centred(1.0f));

    // Each row joins a caption to the controller method its button runs. A new button needs a row
    // and a larger array size; a size without a row would leave an entry with null pointers.
    static constexpr std::array<HubButton<ManageStudentAccount>, 9> kHubs{{
        {"QuizzesAndMarks", "Marks", &ManageStudentAccount::QuizzesAndMarks},
        {"CheckAnnouncements", "Announcements", &ManageStudentAccount::CheckAnnouncements},
        {"CheckSchedule", "Schedule picture", &ManageStudentAccount::CheckSchedule},
        {"WeeklyTimetable", "Timetable", &ManageStudentAccount::WeeklyTimetable},
        {"GuideAnswers", "Answer keys", &ManageStudentAccount::GuideAnswers},
        {"ViewResources", "Resources", &ManageStudentAccount::ViewResources},
        {"LoadVideos", "Videos", &ManageStudentAccount::LoadVideos},
        {"GetLocations", "Locations", &ManageStudentAccount::GetLocations},
        {"ContactUs", "Contact us", &ManageStudentAccount::ContactUs},
    }};
    hubGrid(screen, &operations, home, "ManageStudentAccount.", kHubs, StudentHomeScreen,
            {172, 180, 190, 60}, 230, 80);
    return {&caption};
}

// Builds the hidden message box outside the four step panels, so it doesn't depend on which of
// them is shown. It is centred on the 1024 wide canvas: 237 + 550 + 237 = 1024.
void buildMessage(Screen& screen, ManageStudentAccount& home) {
    auto& box =
        panel(screen, nullptr, "ManageStudentAccount.ErrorPanel", {237, 230, 550, 140}, false);
    box.opaque = true;
    home.ErrorPanel = &box;
    home.ErrorText = &label(screen, &box, "ManageStudentAccount.ErrorText", "", {252, 280, 520, 40},
                            TextStyle::centred(1.2f));
}

} // namespace

// Creates the controller before any builder, since they all store widgets in it and their
// callbacks keep a reference to it.
void buildStudentHomeScreen(Screen& screen, App& app) {
    auto& nav = navigation(screen, app);
    title(screen, "Student home");
    logOutButton(screen, nav);
    auto& home = screen.make<ManageStudentAccount>(app);

    // The name and the ID sit side by side (112 + 400 = 512) and end at 58 + 32 = 90, above the
    // panels that start at 96. They have no parent panel, so switching panels leaves them in
    // place.
    home.StudentName = &label(screen, nullptr, "ManageStudentAccount.StudentName",
                              "Student: ", {112, 58, 400, 32}, TextStyle::centred(0.95f));
    home.IDTEXT = &label(screen, nullptr, "ManageStudentAccount.IDTEXT",
                         "Your ID: ", {512, 58, 400, 32}, TextStyle::centred(0.95f));
    // Never shown: the teachers whose links "GetTeachers.php" is asked about.
    home.ChoosenTeacher_ADD = &dropdown(screen, nullptr, "ManageStudentAccount.ChoosenTeacher_ADD",
                                        candidateTeachers(), {0, 0, 0, 0});
    home.ChoosenTeacher_ADD->set_shown(false);

    std::vector<Label*> arabic = buildChoice(screen, home);
    // The builders can share this loop because their signatures are identical; one with another
    // return type would not compile here. After it, arabic holds four captions, one from each
    // panel.
    for (auto* part : {&buildAddTeacher, &buildChooseExisting, &buildOperations})
        for (Label* caption : part(screen, home))
            arabic.push_back(caption);

    // The Back rule's slots: the first choice leaves the screen, linking starts it over, and
    // the two steps of picking a linked teacher step back one at a time.
    nav.FirstPanel = home.ChoicePanel;
    // The slots copy pointers that the builders stored in home, so they can only be filled after
    // the loop above.
    nav.SecondPanel = home.AddTeacherPanel;
    nav.ThirdPanel = home.ChooseExisistingPanel;
    nav.FourthPanel = home.ChooseOperationPanel;

    buildMessage(screen, home);
    refusedAddressNotice(screen);
    home.LoadingScreen = &loadingOverlay(screen, "ManageStudentAccount.LoadingScreen");
    auto& fixer = screen.make<ArabicTextFixer>(app);
    // Comes after all the builders because it needs the complete list of captions.
    home.FixBTN = &fixButton(screen, "ManageStudentAccount.FixBTN", fixer, arabic);
}

} // namespace sabora
