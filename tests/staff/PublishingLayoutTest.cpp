// The layouts of the staff publishing and enrolment screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::expectNoOverlap;
using test::expectShapedOncePerCopy;
using test::inPopup;
using test::overlaps;
using test::TestApp;

// One caption to check: the screen to open and the name of the label on it. A screen has one case
// per caption, so its done and error texts are tested apart from its heading.
struct CaptionCase {
    int screen;
    const char* label;
};

class StaffCaption : public ::testing::TestWithParam<CaptionCase> {};

// Each case builds its own TestApp, so nothing shaped for one caption can count towards the next.
TEST_P(StaffCaption, IsShapedOncePerCopyOfTheScreen) {
    const CaptionCase c = GetParam();
    TestApp t;
    expectShapedOncePerCopy(t, StaffMenuScreen, c.screen, c.label);
}

// The list is written by hand: a caption added to one of these screens is not tested until it gets
// a line here.
INSTANTIATE_TEST_SUITE_P(
    Screens, StaffCaption,
    ::testing::Values(CaptionCase{AddStudentScreen, "AddStudentScreen.Heading"},
                      CaptionCase{AddStudentScreen, "Registration.DonePanel.Text"},
                      CaptionCase{AddStudentScreen, "Registration.ErrorPanel.Text"},
                      CaptionCase{PublishAnswersScreen, "PublishAnswersScreen.Heading"},
                      CaptionCase{PublishAnswersScreen, "MainMenu_Manager.SecondPanel.Heading"},
                      CaptionCase{PublishAnswersScreen, "MainMenu_Manager.ThirdPanel.Heading"},
                      CaptionCase{PublishAnswersScreen, "upload_answers.DonePanel.Text"},
                      CaptionCase{PublishScheduleScreen, "PublishScheduleScreen.Caption"},
                      CaptionCase{PublishScheduleScreen, "teacher_schedule.DonePanel.Text"},
                      CaptionCase{PublishResourceScreen, "PublishResourceScreen.Heading"},
                      CaptionCase{PublishResourceScreen, "save_res.DonePanel.Text"},
                      CaptionCase{PublishLocationScreen, "PublishLocationScreen.Heading"},
                      CaptionCase{PublishLocationScreen, "upload_location.DonePanel.Text"}));

TEST(StaffPublishingLayout, NoWidgetsOverlapOnAnyPage) {
    TestApp t;
    // These four are measured as they stand on opening. The two screens below need a click or a
    // change of page to bring up their other states.
    for (int screen :
         {AddStudentScreen, PublishScheduleScreen, PublishResourceScreen, PublishLocationScreen}) {
        t.openScreen(screen);
        expectNoOverlap(t, std::string(screenName(screen)));
    }

    t.openScreen(PublishAnnouncementScreen);
    expectNoOverlap(t, "PublishAnnouncementScreen");
    // Brings up the confirm panel, so that the second check measures the screen with the question
    // open.
    t.click("announcements.ClearAnnouncements");
    expectNoOverlap(t, "announcements.ConfirmPanel");

    t.openScreen(PublishAnswersScreen);
    const char* pages[] = {"MainMenu_Manager.FirstPanel", "MainMenu_Manager.SecondPanel",
                           "MainMenu_Manager.ThirdPanel"};
    for (const char* page : pages) {
        // Leaves exactly one of the three pages shown; in the second round SecondPanel is on while
        // FirstPanel and ThirdPanel are off. Pages left on together would be measured against each
        // other.
        for (const char* other : pages)
            t.widget<Panel>(other).set_shown(other == page);
        expectNoOverlap(t, page);
    }
}

TEST(StaffPublishingLayout, TheScheduleFormStaysClearOfThePictureArea) {
    TestApp t;
    t.openScreen(PublishScheduleScreen);
    // Written out here rather than read from the screen, so a change to the picture area must be
    // repeated in these numbers.
    const Rect picture{200, 20, 600, 440};
    // Panels, hidden widgets and the contents of popups are skipped, which leaves the widgets
    // visible beside the picture while the form is filled in.
    for (const Widget* w : t.app.screen().widgets())
        if (w->kind() != WidgetKind::Panel && w->visible() && !inPopup(*w)) {
            EXPECT_FALSE(overlaps(w->frame, picture)) << w->name();
        }
}

} // namespace
} // namespace sabora
