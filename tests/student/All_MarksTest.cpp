// Every month's marks of the chosen teacher: one exchange when the screen opens, shown as a
// table and a chart.
#include <gtest/gtest.h>

#include <string>

#include "app/Screens.h"
#include "screens/student/All_Marks.h"
#include "screens/student/MarksChart.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

class AllMarks : public StudentScreenTest {
protected:
    void SetUp() override {
        // The id must be set before opening, because the request that carries it goes out as the
        // screen opens.
        t.app.user().id = 1001;
        open(AllMarksScreen);
    }
    Chart& chart() { return t.widget<Chart>("All_Marks.MarksChart"); }
    Chart& table() { return t.widget<Chart>("All_Marks.Table"); }
    // The chart's filled rectangles of a colour below its key.
    std::size_t plotted(Colour colour) {
        std::size_t n = 0;
        for (const Shape& s : chart().shapes())
            if (const auto* r = std::get_if<FilledRect>(&s);
                r && r->colour == colour && r->where.y >= marks::kKeyHeight)
                ++n;
        return n;
    }
};

TEST_F(AllMarks, AsksOnceForEveryMonthOfTheStudentAndTheChosenTeacher) {
    const auto requests = sent("Get_All_Marks.php");
    ASSERT_EQ(requests.size(), 1u);
    test::expectPost(t, *requests[0], "Get_All_Marks.php", {"ID", "Teacher"});
    EXPECT_EQ(requests[0]->fields[0].value, "1001");
    // The request carries the teacher's name with an underscore, while the heading shows it with a
    // space.
    EXPECT_EQ(requests[0]->fields[1].value, "Teacher_Alpha");
    EXPECT_EQ(text("All_Marks.Welcome"), "Marks from Teacher Alpha");
    EXPECT_TRUE(t.widget<Panel>("All_Marks.LoadingScreen").shown());
    // Before the reply: ten empty months, every one a gap.
    EXPECT_EQ(plotted(marks::kGapColour), 10u);
}

TEST_F(AllMarks, TheReplyFillsTheTableAndTheChart) {
    const auto generation = chart().generation();
    // A $ ends a month and % parts its five values, four quizzes and then the exam. Month 1 has
    // four quizzes and an exam, month 4 one quiz and an exam, and the other eight are empty: 5
    // quiz bars, 2 exam bars and 8 gaps.
    answerLast("8%9%7%10%45$%%%%$%%%%$6%%%%40$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$");
    EXPECT_FALSE(t.widget<Panel>("All_Marks.LoadingScreen").shown());
    // The generation is compared with the one taken before the reply, to show that the chart was
    // really updated.
    EXPECT_NE(chart().generation(), generation);
    EXPECT_EQ(plotted(marks::kQuizColour), 5u);
    EXPECT_EQ(plotted(marks::kExamColour), 2u);
    EXPECT_EQ(plotted(marks::kGapColour), 8u);
    EXPECT_NE(table().description.find("1st Month: quizzes 8, 9, 7, 10; exam 45"),
              std::string::npos);
    EXPECT_NE(table().description.find("4th Month: quizzes 6, -, -, -; exam 40"),
              std::string::npos);
    EXPECT_EQ(text("All_Marks.Status"), "");
    EXPECT_EQ(t.app.shownScreen(), AllMarksScreen);
}

TEST_F(AllMarks, SaysSoWhenThereAreNoMarksOrTheyCouldNotBeLoaded) {
    // Ten well-formed but empty months count as a successful load, so the status differs from the
    // one after the failed request below.
    answerLast("%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$");
    EXPECT_EQ(text("All_Marks.Status"), All_Marks::kNoMarksYet);
    EXPECT_EQ(chart().description, "No marks yet.");

    open(AllMarksScreen);
    failLast();
    EXPECT_EQ(text("All_Marks.Status"), All_Marks::kNotLoaded);
    EXPECT_FALSE(t.widget<Panel>("All_Marks.LoadingScreen").shown());
    EXPECT_EQ(plotted(marks::kGapColour), 10u) << "the empty months stay on view";
}

TEST_F(AllMarks, AMalformedReplyShowsWhatItHoldsAndNoMore) {
    // The replies cover no text, no separators, letters in place of marks with far more than ten
    // months, and too few months. The screen is reopened each time so that one reply cannot hide
    // the effect of the next.
    for (const char* reply : {"", "garbage", "1%2$x%y%z%w%v$$$$$$$$$$$$$$$$", "%$%$%$"}) {
        open(AllMarksScreen);
        answerLast(reply);
        // Month names stop at the 10th, so finding "11th" would mean surplus records had reached
        // the table.
        EXPECT_EQ(table().description.find("11th"), std::string::npos) << reply;
        EXPECT_FALSE(chart().shapes().empty()) << reply;
    }
}

TEST_F(AllMarks, IsOpenedFromTheStudentHomeAndBackLeadsThere) {
    open(StudentHomeScreen);
    t.click("ManageStudentAccount.AllMarks");
    // The screen change is checked after a frame has run, both here and after going back.
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), AllMarksScreen);
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), StudentHomeScreen);
}

} // namespace
} // namespace sabora
