// Screen 16: what only the resource screen does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

// Two seconds of frames at 60 a second, 2 × 60 = 120, so waits are counted in frames and do not
// depend on the clock.
constexpr int kFramesOf2s = 120;

// Nothing is typed between the two saves, so equal fields in both requests show that the form
// still holds its text after the first reply and the two-second wait.
TEST(ResourceScreen, LogsTheReplyAndASecondSavePublishesTheSameResourceAgain) {
    TestApp t;
    t.openScreen(PublishResourceScreen);
    t.type("save_res.topicField", "Algebra");
    t.type("save_res.resLink", "https://r.example/alg");
    t.click("save_res.saveBtn");
    t.fake.http.last().reply("Saved.");
    t.frames(2); // the frame of the click, then the one that reads the answer
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{"Saved."});
    t.frames(kFramesOf2s);
    t.click("save_res.saveBtn");
    const auto saves = t.fake.http.to("Update_Resources.php");
    // An assertion that ends the test, because the next line indexes both requests.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0]->fields, saves[1]->fields);
}

TEST(ResourceScreen, ClearingEmptiesBothFieldsLeavesTheFocusOnTheTopicAndDisablesSave) {
    TestApp t;
    t.openScreen(PublishResourceScreen);
    t.type("save_res.topicField", "Algebra");
    t.type("save_res.resLink", "https://r.example/alg");
    // Focus starts on the link field, so the checks after the click can tell that clearing moved
    // it to the topic.
    t.widget<TextField>("save_res.resLink").focus = true;
    // Save has to be usable beforehand, or finding it disabled afterwards would prove nothing
    // about clearing.
    ASSERT_TRUE(t.widget<Button>("save_res.saveBtn").interactable);
    t.click("save_res.ClearFields");
    EXPECT_EQ(t.widget<TextField>("save_res.topicField").text, "");
    EXPECT_EQ(t.widget<TextField>("save_res.resLink").text, "");
    EXPECT_TRUE(t.widget<TextField>("save_res.topicField").focus);
    EXPECT_FALSE(t.widget<TextField>("save_res.resLink").focus);
    EXPECT_FALSE(t.widget<Button>("save_res.saveBtn").interactable);
    EXPECT_TRUE(t.fake.http.to("Update_Resources.php").empty());
}

} // namespace
} // namespace sabora
