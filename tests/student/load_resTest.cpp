// What only the resources screen does: shaping its Arabic labels on opening, and opening the
// first resource straight from a fresh copy of the list.
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

class ResourcesTest : public StudentScreenTest {
protected:
    void SetUp() override { open(ResourcesScreen); }
};

TEST_F(ResourcesTest, OpeningStartsTheFillThenShapesTheHeadingOnce) {
    ASSERT_EQ(sent("Get_Resources.php").size(), 1u);
    const std::string heading = text("ResourcesScreen.Heading");
    EXPECT_TRUE(heading.starts_with("shaped[h](")) << heading;
    EXPECT_EQ(heading.find("shaped", 1), std::string::npos) << heading;
    // The fill was started first: its "ddd" line comes before anything the click causes.
    EXPECT_EQ(logged(), std::vector<std::string>{"ddd"});

    t.openScreen(StudentHomeScreen);
    t.openScreen(ResourcesScreen);
    EXPECT_EQ(text("ResourcesScreen.Heading"), heading) << "a fresh copy is shaped again";
}

TEST_F(ResourcesTest, OpenTheFirstResourceAsksAgainAndOpensTheFirstAddress) {
    answerLast("Old@https://old`");
    logged().clear();
    t.click("load_res.ReadSchedule");
    auto requests = sent("Get_Resources.php");
    ASSERT_EQ(requests.size(), 2u);
    test::expectPost(t, *requests[1], "Get_Resources.php", {"teacher"});
    EXPECT_EQ(requests[1]->field("teacher"), "Teacher_Alpha");
    EXPECT_TRUE(t.widget<Panel>("load_res.LoadingScreen").shown());
    answer(*requests[1], "Notes@https://x/notes.pdf`Papers@https://x/papers`");
    EXPECT_FALSE(t.widget<Panel>("load_res.LoadingScreen").shown());
    EXPECT_EQ(opened(), std::vector<std::string>{"https://x/notes.pdf"});
    EXPECT_EQ(logged(),
              std::vector<std::string>{"Notes@https://x/notes.pdf`Papers@https://x/papers`"});
    // The list on screen is left as it was.
    EXPECT_EQ(options("load_res.resourcesList"),
              (std::vector<std::string>{"Choose a resource", "Old"}));
    t.select("load_res.resourcesList", 1);
    t.click("load_res.btn");
    EXPECT_EQ(opened().back(), "https://old");
}

struct FirstCase {
    const char* reply;
    std::vector<std::string> opens;
};

class FirstResource : public StudentScreenTest, public ::testing::WithParamInterface<FirstCase> {};

TEST_P(FirstResource, OpensOnlyAFirstRecordThatHasAnAddress) {
    open(ResourcesScreen);
    answerLast("");
    t.click("load_res.ReadSchedule");
    answerLast(GetParam().reply);
    EXPECT_EQ(opened(), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Replies, FirstResource,
                         ::testing::Values(FirstCase{"A@https://a`", {"https://a"}},
                                           FirstCase{"A@https://a`B@https://b`", {"https://a"}},
                                           // Not followed by the record separator: not a record.
                                           FirstCase{"A@https://a", {}}, FirstCase{"", {}},
                                           FirstCase{"Not Found", {}},
                                           FirstCase{"A`B@https://b`", {}}, FirstCase{"A@`", {}}));

TEST_F(ResourcesTest, AFailedReadOpensNothing) {
    answerLast("A@https://a`");
    t.click("load_res.ReadSchedule");
    failLast();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(logged().back(), "HTTP 500");
}

} // namespace
} // namespace sabora
