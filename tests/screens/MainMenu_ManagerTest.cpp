/*
 * Checks how the app moves between screens: where Back leads, when an opening takes effect, what
 * the hub buttons open, and what each numbered screen must contain. The Back and Navigation tests
 * build their screens with four bare slot panels in place of the real layouts, while the hub and
 * whole-app tests use the default ones. Back cases describe panels as bit masks and use a marker
 * label to tell a screen that was rebuilt from one that merely changed its panels.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "app/App.h"
#include "app/Screens.h"
#include "screens/Layout.h"
#include "screens/shell/MainMenu_Manager.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

// Every screen gets a navigation controller with four slot panels, all hidden, so the Back
// rule is tested on its own, whatever the real layouts put in the slots.
void slotScreen(Screen& screen, App& app) {
    auto& nav = layout::navigation(screen, app);
    // The addresses of the controller's four pointers let one loop fill them in order, so panel
    // "slot1" is FirstPanel and "slot4" is FourthPanel.
    Panel** slots[] = {&nav.FirstPanel, &nav.SecondPanel, &nav.ThirdPanel, &nav.FourthPanel};
    for (int i = 0; i < 4; ++i)
        *slots[i] = &layout::panel(screen, nullptr, "slot" + std::to_string(i + 1), {}, false);
    screen.add<Label>(nullptr, "copy"); // marks a copy of the screen
}

constexpr int kNone = 0;
// Slot n has the bit 1 << (n - 1), so patterns combine with |: slots 1 and 3 together are 1 + 4 =
// 5.
constexpr int S1 = 1, S2 = 2, S3 = 4, S4 = 8;

// One row of the Back table. shownAfter is compared only when the screen stays and is not a fresh
// copy; in the other rows its value has no effect.
struct BackCase {
    int screen;
    int shownBefore; // slots shown before Back
    int opens;       // the screen shown after Back
    bool freshCopy;  // the screen was opened anew (same number)
    int shownAfter;  // slots shown after, when the screen was not left
};

class BackRule : public ::testing::TestWithParam<BackCase> {};

// Reads the panels back into the same mask the cases use: slots 1 and 4 shown give 1 | 8 = 9.
int shownSlots(TestApp& t) {
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (t.widget<Panel>("slot" + std::to_string(i + 1)).shown())
            mask |= 1 << i;
    return mask;
}

TEST_P(BackRule, OpensOrShowsWhatTheRuleSays) {
    const BackCase c = GetParam();
    TestApp t(Settings(), slotScreen);
    t.openScreen(c.screen);
    ASSERT_EQ(t.screen(), c.screen);
    // Sets all four slots, hiding those outside the mask as well, so nothing left from opening
    // affects the case.
    for (int i = 0; i < 4; ++i)
        t.widget<Panel>("slot" + std::to_string(i + 1)).set_shown(c.shownBefore & (1 << i));
    // The builder leaves this label empty, so the mark survives a change of panels but is gone
    // after a rebuild, even though the screen number is the same.
    t.widget<Label>("copy").text = "old copy";

    t.click("back");
    t.frames(1);

    EXPECT_EQ(t.screen(), c.opens);
    if (c.opens == c.screen) {
        // An empty text means the label was built again, and so the whole screen was.
        const bool fresh = t.widget<Label>("copy").text.empty();
        EXPECT_EQ(fresh, c.freshCopy);
        if (!c.freshCopy) {
            EXPECT_EQ(shownSlots(t), c.shownAfter);
        }
    }
}

std::vector<BackCase> plainScreens() {
    // Screens whose Back ignores the slots: with every slot pattern the same target.
    const std::array<std::pair<int, int>, 19> targets{{
        {0, 0},  {1, 0},  {22, 0}, {4, 0}, {3, 8},  {9, 8},  {11, 8}, {14, 8}, {15, 8}, {17, 8},
        {20, 8}, {21, 8}, {5, 4},  {6, 4}, {10, 4}, {13, 4}, {16, 4}, {18, 4}, {19, 4},
    }};
    std::vector<BackCase> cases;
    // Three patterns for each of 19 screens make 57 cases. Screen 0 is the one that leads to
    // itself, so it alone expects a fresh copy.
    for (auto [screen, target] : targets)
        for (int shown : {kNone, S1, S1 | S2 | S3 | S4})
            cases.push_back({screen, shown, target, target == screen, shown});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FixedTargets, BackRule, ::testing::ValuesIn(plainScreens()));

// The highest page shown among slots 3 and 2 decides: 3 steps back to 2, and 2 steps back to 1.
// With neither shown Back leaves for screen 0, and slot 4 has no say. From slot 3 it therefore
// takes three presses to leave: 3 to 2, 2 to 1, then out.
INSTANTIATE_TEST_SUITE_P(
    RegistrationPages, BackRule,
    ::testing::Values(BackCase{2, S3, 2, false, S2}, BackCase{2, S2 | S3, 2, false, S2},
                      BackCase{2, S2, 2, false, S1}, BackCase{2, S1 | S2, 2, false, S1},
                      BackCase{2, S1, 0, false, 0}, BackCase{2, kNone, 0, false, 0},
                      BackCase{2, S4, 0, false, 0}));

// Slot 1 takes precedence and leads to screen 4, even with slot 2 shown. Slot 2 or 3 alone reopens
// the screen, which resets it. With nothing or only slot 4 shown, Back changes nothing.
INSTANTIATE_TEST_SUITE_P(ViewStudent, BackRule,
                         ::testing::Values(BackCase{7, S1, 4, false, 0},
                                           BackCase{7, S1 | S2, 4, false, 0},
                                           BackCase{7, S2, 7, true, 0}, BackCase{7, S3, 7, true, 0},
                                           BackCase{7, kNone, 7, false, kNone},
                                           BackCase{7, S4, 7, false, S4}));

// Slots are tried in order. Slot 1 leaves, slot 2 reopens the screen, slot 3 gives way to slot 1,
// and slot 4 alone gives way to slot 3. When slot 3 is handled slot 4 is left as it was: 4 | 8 =
// 12 becomes 1 | 8 = 9.
INSTANTIATE_TEST_SUITE_P(
    StudentHome, BackRule,
    ::testing::Values(BackCase{8, S1, 0, false, 0}, BackCase{8, S1 | S3, 0, false, 0},
                      BackCase{8, S2, 8, true, 0}, BackCase{8, S2 | S3, 8, true, 0},
                      BackCase{8, S3, 8, false, S1}, BackCase{8, S3 | S4, 8, false, S1 | S4},
                      BackCase{8, S4, 8, false, S3}, BackCase{8, kNone, 8, false, kNone}));

// Slot 1 leads to screen 4; slot 2 or 3, or both, give way to slot 1. Slot 4 is neither a reason
// to move nor hidden by a move, so alone it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    PublishAnswers, BackRule,
    ::testing::Values(BackCase{12, S1, 4, false, 0}, BackCase{12, S2 | S3, 12, false, S1},
                      BackCase{12, S2, 12, false, S1}, BackCase{12, S3 | S4, 12, false, S1 | S4},
                      BackCase{12, S4, 12, false, S4}, BackCase{12, kNone, 12, false, kNone}));

TEST(Navigation, OpeningIsDeferredToTheEndOfTheFrame) {
    TestApp t(Settings(), slotScreen);
    // A test that calls open() directly must run a frame before it looks at the new screen.
    t.app.open(LoginScreen);
    EXPECT_EQ(t.screen(), StartScreen);
    t.frames(1);
    EXPECT_EQ(t.screen(), LoginScreen);
}

TEST(Navigation, UserContextSurvivesEveryScreenChange) {
    TestApp t(Settings(), slotScreen);
    // The user data is held by the app and not by a screen, so destroying and building screens
    // must leave it alone.
    t.app.user().id = 1234;
    t.app.user().ChoosenTeacherName = "Teacher_One";
    t.openScreen(StudentHomeScreen);
    t.openScreen(StartScreen);
    EXPECT_EQ(t.app.user().id, 1234);
    EXPECT_EQ(t.app.user().ChoosenTeacherName, "Teacher_One");
}

struct HubCase {
    int screen;
    const char* button;
    int opens;
};

class HubButtons : public ::testing::TestWithParam<HubCase> {};

TEST_P(HubButtons, EachOpensItsScreen) {
    const HubCase c = GetParam();
    // A new app for each button, so no earlier tap can influence where this one leads.
    TestApp t;
    t.openScreen(c.screen);
    t.click(c.button);
    t.frames(1);
    EXPECT_EQ(t.screen(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(AllHubs, HubButtons,
                         ::testing::Values(HubCase{0, "MainMenu_Manager.LoginX", 1},
                                           HubCase{0, "MainMenu_Manager.RegisterX", 2},
                                           HubCase{4, "MainMenu_Manager.AddStudent", 5},
                                           HubCase{4, "MainMenu_Manager.UpdateStudent", 6},
                                           HubCase{4, "MainMenu_Manager.ViewStudent", 7},
                                           HubCase{4, "MainMenu_Manager.AddAnnouncement", 10},
                                           HubCase{4, "MainMenu_Manager.AddGuideAnswer", 12},
                                           HubCase{4, "MainMenu_Manager.UpdateSchedule", 13},
                                           HubCase{4, "MainMenu_Manager.UploadResources", 16},
                                           HubCase{4, "MainMenu_Manager.UploadLocations", 18},
                                           HubCase{4, "MainMenu_Manager.UploadGrades", 19},
                                           HubCase{8, "ManageStudentAccount.QuizzesAndMarks", 3},
                                           HubCase{8, "ManageStudentAccount.GuideAnswers", 9},
                                           HubCase{8, "ManageStudentAccount.CheckAnnouncements",
                                                   11},
                                           HubCase{8, "ManageStudentAccount.ViewResources", 15},
                                           HubCase{8, "ManageStudentAccount.GetLocations", 17},
                                           HubCase{8, "ManageStudentAccount.LoadVideos", 20},
                                           HubCase{8, "ManageStudentAccount.ContactUs", 21},
                                           HubCase{8, "ManageStudentAccount.WeeklyTimetable", 14}));

TEST(EveryScreen, HasABackButtonAndATitle) {
    TestApp t;
    for (int n = 0; n < kScreenCount; ++n) {
        t.openScreen(n);
        // Stops the test here on a mismatch, since the lookups below would otherwise examine the
        // wrong screen.
        ASSERT_EQ(t.screen(), n);
        EXPECT_NE(t.app.screen().find<Button>("back"), nullptr) << "screen " << n;
        const auto* title = t.app.screen().find<Label>("title");
        // This must end the test when the label is missing, because the next check dereferences
        // the pointer.
        ASSERT_NE(title, nullptr) << "screen " << n;
        EXPECT_FALSE(title->text.empty()) << "screen " << n;
    }
}

TEST(EveryScreen, HasANameOfItsOwn) {
    TestApp t;
    // std::less<> lets count() compare with a plain string literal without building a std::string
    // first.
    std::set<std::string, std::less<>> names;
    for (int n = 0; n < kScreenCount; ++n) {
        t.openScreen(n);
        const std::string_view name = t.app.screen().name();
        // The suffix check alone would accept the bare word "Screen", so that is ruled out
        // separately.
        EXPECT_TRUE(name.ends_with("Screen") && name != "Screen") << "screen " << n;
        // emplace builds the std::string from the string_view, and its second result is false when
        // the name is already in the set.
        EXPECT_TRUE(names.emplace(name).second) << name << " twice";
    }
    // Ties the set to one known name, which uniqueness and the suffix alone would not do.
    EXPECT_EQ(names.count("MarksScreen"), 1u);
}

} // namespace
} // namespace sabora
