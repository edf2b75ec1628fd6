/*
 * Checks the timetable screen, which asks for the chosen teacher's schedule and writes one label
 * for each day from Saturday to Friday. In a reply "*" separates days, "^" separates lessons and
 * "@" ends each part of a lesson. Each day's text is put after the day name that its label already
 * shows. The tests cover single days, whole and short weeks, failures and repeated loading, where
 * the answer read last is the one shown.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

// The texts the labels have before any answer, with the space after the colon, to which a day's
// lessons are joined.
const std::vector<std::string> kDayNames{
    "Saturday: ", "Sunday: ", "Monday: ", "Tuesday: ", "Wednesday: ", "Thursday: ", "Friday: "};

// Day 0 is Saturday, in the order of the names above.
std::string day(int d) {
    return "display_schedule.weekDays[" + std::to_string(d) + "]";
}

// The request sent on opening is still pending when a test body starts.
class ScheduleTest : public StudentScreenTest {
protected:
    void SetUp() override { open(ScheduleScreen); }
    std::vector<std::string> days() {
        std::vector<std::string> out;
        for (int d = 0; d < 7; ++d)
            out.push_back(text(day(d)));
        return out;
    }
};

// The field name is compared exactly, so "teacher" in small letters would not pass. After an empty
// reply the log holds one fixed line, and the loading screen is gone.
TEST_F(ScheduleTest, OpeningPostsTheChosenTeacherUnderACapitalT) {
    ASSERT_EQ(sent("Read_Schedule.php").size(), 1u);
    test::expectPost(t, t.fake.http.last(), "Read_Schedule.php", {"Teacher"});
    EXPECT_EQ(t.fake.http.last().field("Teacher"), "Teacher_Alpha");
    EXPECT_TRUE(t.widget<Panel>("display_schedule.LoadingScreen").shown());
    answerLast("");
    EXPECT_FALSE(t.widget<Panel>("display_schedule.LoadingScreen").shown());
    EXPECT_EQ(logged(), std::vector<std::string>{"WASAL HENNA"});
}

// One day field and what its label shows after the day's name.
struct DayCase {
    const char* field;
    const char* shows;
};

// Not based on the fixture above, so the test opens the screen itself before it answers.
class DayField : public StudentScreenTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayField, ShowsItsLessonsAfterTheDayName) {
    open(ScheduleScreen);
    // The added "*" closes the day, so the row's field is exactly what Saturday receives.
    answerLast(std::string(GetParam().field) + "*");
    EXPECT_EQ(text(day(0)), std::string("Saturday: ") + GetParam().shows);
}

// The joining words follow the parts: " From " is written after the first and " To " after the
// second. So "Math@" already ends in " From ", and "@@@", three empty parts, gives " From  To ".
// The " - " is written between lessons whatever they hold, so "^" alone, two empty lessons, shows
// just the joint.
INSTANTIATE_TEST_SUITE_P(
    Grammar, DayField,
    ::testing::Values(DayCase{"Math@10:00@12:00@", "Math From 10:00 To 12:00"},
                      DayCase{"Math@10:00@12:00@^Physics@13:00@14:00@",
                              "Math From 10:00 To 12:00 - Physics From 13:00 To 14:00"},
                      // The part after the last "@" is not read: here the end time.
                      DayCase{"Math@10:00@12:00", "Math From 10:00 To "},
                      DayCase{"Math@", "Math From "}, DayCase{"Math@10:00@", "Math From 10:00 To "},
                      // Parts after the third follow with nothing between them.
                      DayCase{"Math@10:00@12:00@Room 4@Bring a calculator@",
                              "Math From 10:00 To 12:00Room 4Bring a calculator"},
                      // A lesson without "@" adds nothing, but the joint after it is still written.
                      DayCase{"Math^Physics@13:00@14:00@", " - Physics From 13:00 To 14:00"},
                      DayCase{"^", " - "}, DayCase{"@@@", " From  To "},
                      DayCase{"Math@10:00@12:00@^", "Math From 10:00 To 12:00 - "}));

TEST_F(ScheduleTest, AWholeWeekFillsEveryDayAndAnEmptyDayShowsNoneAfterItsName) {
    // The adjacent literals form one string. A field with nothing before its "*" is an empty day
    // and reads None, and the eighth field is dropped because there are only seven labels.
    answerLast("Physics@10:00@12:00@*"
               "*"
               "Physics@16:00@18:00@^Revision@18:30@19:30@*"
               "*"
               "Physics@10:00@12:00@*"
               "Exam@09:00@11:00@*"
               "*"
               "Ignored@01:00@02:00@*");
    EXPECT_EQ(days(), (std::vector<std::string>{
                          "Saturday: Physics From 10:00 To 12:00",
                          "Sunday: None",
                          "Monday: Physics From 16:00 To 18:00 - Revision From 18:30 To 19:30",
                          "Tuesday: None",
                          "Wednesday: Physics From 10:00 To 12:00",
                          "Thursday: Exam From 09:00 To 11:00",
                          "Friday: None",
                      }));
}

// Replies with fewer than seven day fields stop at the first missing day.
struct ShortCase {
    // All seven days are expected, including those the reply does not reach, which show their name
    // alone.
    const char* reply;
    std::vector<std::string> days;
};

class ShortReply : public StudentScreenTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortReply, FillsTheDaysItHasAndLeavesTheRest) {
    open(ScheduleScreen);
    answerLast(GetParam().reply);
    std::vector<std::string> shown;
    for (int d = 0; d < 7; ++d)
        shown.push_back(text(day(d)));
    EXPECT_EQ(shown, GetParam().days);
}

// An empty day and a missing day look different: the first reads None, the second keeps just its
// name. Six "*" make seven empty fields, so every day reads None. "Not Found" is a field with
// content but no "@", so its day gets neither a lesson nor None.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ShortReply,
    ::testing::Values(
        // An empty reply is one empty day field.
        ShortCase{"",
                  {"Saturday: None",
                   "Sunday: ", "Monday: ", "Tuesday: ", "Wednesday: ", "Thursday: ", "Friday: "}},
        ShortCase{"A@1@2@*B@3@4@",
                  {"Saturday: A From 1 To 2", "Sunday: B From 3 To 4",
                   "Monday: ", "Tuesday: ", "Wednesday: ", "Thursday: ", "Friday: "}},
        ShortCase{"******",
                  {"Saturday: None", "Sunday: None", "Monday: None", "Tuesday: None",
                   "Wednesday: None", "Thursday: None", "Friday: None"}},
        // Something other than a timetable: read as one day of one lesson without parts.
        ShortCase{"Not Found",
                  {"Saturday: ", "Sunday: ", "Monday: ", "Tuesday: ", "Wednesday: ", "Thursday: ",
                   "Friday: "}}));

// The fixed line logged after an answer does not appear here; the error is the only entry.
TEST_F(ScheduleTest, AFailureChangesNoLabelAndLogsOnlyTheError) {
    failLast();
    EXPECT_EQ(days(), kDayNames);
    EXPECT_EQ(logged(), std::vector<std::string>{"HTTP 500"});
    EXPECT_FALSE(t.widget<Panel>("display_schedule.LoadingScreen").shown());
}

// Load again shows the new answer in place of the old one, each day after its name.
TEST_F(ScheduleTest, LoadingAgainShowsTheNewTimetableInPlaceOfTheOld) {
    // The first answer fills Saturday and Monday, with Sunday empty between them. The second ends
    // in "*", which leaves an empty third field, so Monday turns from a lesson into None. Tuesday
    // is reached by neither answer and keeps its name alone.
    answerLast("A@1@2@**C@5@6@");
    t.click("display_schedule.ReadSchedule");
    ASSERT_EQ(sent("Read_Schedule.php").size(), 2u);
    test::expectPost(t, t.fake.http.last(), "Read_Schedule.php", {"Teacher"});
    answerLast("B@3@4@*D@7@8@*");
    EXPECT_EQ(text(day(0)), "Saturday: B From 3 To 4");
    EXPECT_EQ(text(day(1)), "Sunday: D From 7 To 8");
    EXPECT_EQ(text(day(2)), "Monday: None");
    EXPECT_EQ(text(day(3)), "Tuesday: ");
}

// The opening request is left pending while the click sends a second. The second is answered
// first, so the opening request's answer is read last and replaces it.
TEST_F(ScheduleTest, OfTwoExchangesTheAnswerReadLastIsShown) {
    t.click("display_schedule.ReadSchedule");
    auto& first = *sent("Read_Schedule.php").at(0);
    auto& second = *sent("Read_Schedule.php").at(1);
    answer(second, "Second@1@2@");
    answer(first, "First@1@2@");
    EXPECT_EQ(text(day(0)), "Saturday: First From 1 To 2");
}

TEST_F(ScheduleTest, ALongMalformedReplyIsReadWithoutFault) {
    std::string reply;
    // At i = 0 the first test holds, so the reply begins with "*" and Saturday is an empty day
    // whatever follows. The "x" added below makes the reply end in text that no separator closes.
    for (int i = 0; i < 20000; ++i)
        reply += i % 7 == 0 ? "*" : i % 5 == 0 ? "^" : "@";
    answerLast(reply + "x");
    EXPECT_EQ(text(day(0)), "Saturday: None");
    EXPECT_EQ(t.screen(), ScheduleScreen);
}

// The screen number is read after one more frame, in which the change asked for by the click can
// take place.
TEST_F(ScheduleTest, BackOpensTheStudentHome) {
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StudentHomeScreen);
}

} // namespace
} // namespace sabora
