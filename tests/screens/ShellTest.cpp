/*
 * Checks label shaping, push notifications and the schedule shortcut through the traces they leave
 * in the test app. Shaped text comes out wrapped as shaped[h](...), which makes a missing or
 * doubled pass visible. Push events are raised by hand and read back from the log, and addresses
 * handed to the opener are collected in a list.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "screens/shell/FixArabicLetters.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

// Screens whose controller fixes a label on opening, with one label each that must come out
// shaped exactly once.
struct FixCase {
    int screen;
    const char* label;
};

class FixOnOpening : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixOnOpening, ShapesItsLabelsOncePerCopy) {
    const FixCase c = GetParam();
    TestApp t;
    for (int copy = 0; copy < 2; ++copy) { // a second opening shapes the fresh labels again
        // Visiting another screen first makes sure the one under test is left and built anew. For
        // screen 0 that other screen has to be 1.
        t.openScreen(c.screen == 0 ? 1 : 0);
        t.openScreen(c.screen);
        const std::string& text = t.widget<Label>(c.label).text;
        EXPECT_TRUE(text.starts_with("shaped[h](")) << text;
        // The search starts at 1 to pass over the mark at the front; a second pass would give
        // shaped[h](shaped[h](...)), found at position 10.
        EXPECT_EQ(text.find("shaped", 1), std::string::npos) << "shaped twice: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FixOnOpening,
                         ::testing::Values(FixCase{0, "StartScreen.Welcome"},
                                           FixCase{0, "StartScreen.Version"},
                                           FixCase{4, "StaffMenuScreen.Greeting"},
                                           FixCase{8, "StudentHomeScreen.Greeting"},
                                           FixCase{8, "StudentHomeScreen.OperationsHeading"},
                                           FixCase{3, "MarksScreen.Heading"}));

TEST(FixArabicLetters, ShowsTheFixedWordShapedInItsLabel) {
    // Filled in by the builder below. The object belongs to the screen, so the pointer is good
    // while that screen stays open.
    FixArabicLetters* fixer = nullptr;
    TestApp t(Settings(), [&](Screen& screen, App& app) {
        fixer = &screen.make<FixArabicLetters>(app);
        fixer->t1 = &screen.add<Label>(nullptr, "t1", "anything");
    });
    // The label's earlier text plays no part: FixText replaces "anything" with its own word in
    // shaped form.
    fixer->FixText();
    EXPECT_EQ(t.widget<Label>("t1").text, "shaped[h](قلبي)");
}

TEST(Push, EventsGoToTheLogWithTheirFixedTexts) {
    TestApp t;
    t.fake.push.raiseToken("tok-123");
    t.fake.push.raiseMessage("sender@example");
    EXPECT_EQ(t.fake.log.lines,
              (std::vector<std::string>{"Received Registration Token :tok-123",
                                        "Received a new Message from :sender@example"}));
}

TEST(Push, SubscribesOnceAndOutlivesItsScreen) {
    TestApp t;
    t.openScreen(LoginScreen);
    // The app began on this screen, so its listener has now been created twice. A subscription for
    // each copy would log the event twice, and one tied to the first copy would log nothing.
    t.openScreen(StartScreen); // a second copy of the listener's screen
    t.fake.push.raiseToken("x");
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{"Received Registration Token :x"});
}

// The default address is the server's schedule endpoint, which needs to know whose schedule;
// a school's own address is opened as it is set.
TEST(StudentHome, ScheduleOpensThePictureAddressAndStays) {
    struct Case {
        const char* setting; // nullptr: the default
        const char* teacher;
        const char* opened;
    };
    // The teacher is percent-encoded byte by byte, so D8 B9 becomes %D8%B9 while the underscore
    // stays. The last row shows that an address set by the school gets no teacher added, even when
    // its path ends like the default one.
    const Case cases[] = {
        {nullptr, "Teacher_Alpha", "http://127.0.0.1:8080/Open_Schedule.php?teacher=Teacher_Alpha"},
        {nullptr, "\xD8\xB9_1", "http://127.0.0.1:8080/Open_Schedule.php?teacher=%D8%B9_1"},
        {"https://school.example/schedule.png", "Teacher_Alpha",
         "https://school.example/schedule.png"},
        {"https://school.example/Open_Schedule.php", "Teacher_Alpha",
         "https://school.example/Open_Schedule.php"},
    };
    for (const Case& c : cases) {
        Settings settings;
        if (c.setting) {
            // An empty result means the setting was accepted; otherwise the case would go on with
            // the default address.
            ASSERT_EQ(settings.set(Settings::kScheduleImageAddress, c.setting), std::nullopt);
        }
        TestApp t(settings);
        t.app.user().ChoosenTeacherName = c.teacher;
        t.openScreen(StudentHomeScreen);
        t.click("ManageStudentAccount.CheckSchedule");
        t.frames(1);
        // The picture opens outside the app, so the student home must still be showing.
        EXPECT_EQ(t.screen(), StudentHomeScreen);
        EXPECT_EQ(t.fake.opener.opened, std::vector<std::string>{c.opened});
    }
}

} // namespace
} // namespace sabora
