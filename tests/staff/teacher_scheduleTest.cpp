// Screen 13: what only the schedule screen does; its picture viewer has its own suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

constexpr int kFramesOf2s = 120;

TEST(ScheduleScreen, RepeatedSavesRunSideBySideAndTheFirstSuccessReloads) {
    TestApp t;
    t.openScreen(PublishScheduleScreen);
    t.type("teacher_schedule.ScheduleAddress", "https://s.example/w");
    t.click("teacher_schedule.saveBtn");
    t.click("teacher_schedule.saveBtn");
    const auto saves = t.fake.http.to("Update_Schedule.php");
    ASSERT_EQ(saves.size(), 2u);
    saves[1]->reply("");
    t.frames(2); // the frame of the click, then the one that reads the answer
    EXPECT_FALSE(t.widget<Panel>("teacher_schedule.LoadingScreen").shown()) << "shared overlay";
    t.frames(kFramesOf2s);
    EXPECT_EQ(t.widget<TextField>("teacher_schedule.ScheduleAddress").text, "");
    EXPECT_TRUE(saves[0]->released);
}

TEST(ScheduleScreen, TheHelpPanelShowsAndPutsItselfAway) {
    TestApp t;
    t.openScreen(PublishScheduleScreen);
    EXPECT_FALSE(t.widget<Panel>("teacher_schedule.HelpPanel").shown());
    t.click("teacher_schedule.ShowPanel(HelpPanel)");
    EXPECT_TRUE(t.widget<Panel>("teacher_schedule.HelpPanel").shown());
    t.click("teacher_schedule.HelpPanel.OK");
    EXPECT_FALSE(t.widget<Panel>("teacher_schedule.HelpPanel").shown());
}

} // namespace
} // namespace sabora
