/*
 * Drives the marks screen through a faked app: picking a month sends a request, the reply is split
 * at "%" and its fields fill the five mark labels. The fixture opens the screen with a known
 * student and teacher and gives the labels recognisable old texts, so a test can tell a label that
 * was written from one left alone. The pick helper returns the request a choice sent, and the test
 * then answers it, fails it or leaves it pending before running frames. The later tests overlap
 * several picks, because a reply or failure may count only for the month picked last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"
#include "wire/Endpoints.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Marks = std::array<std::string, wire::kMonthMarks.size()>;

// The label of row i of the month's marks.
std::string label(std::size_t i) {
    // Built from the same table that sets the size of Marks, so row i here and entry i of a Marks
    // array mean the same label.
    return "Student_Mode." + std::string(wire::kMonthMarks[i].name);
}
// What the labels hold before a reply changes them.
const Marks kBefore{"old 1", "old 2", "old 3", "old 4", "old exam"};

// Keeps the fields as an ordered list of pairs, so a comparison also catches a wrong order or a
// repeated name.
Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

class MarksOfAMonth : public ::testing::Test {
protected:
    // The user's details are set before the screen opens because the greeting is written on
    // opening. The old mark texts go in afterwards, since opening the screen builds the labels.
    void SetUp() override {
        t.app.user().id = 1001;
        t.app.user().Name = "Demo Student";
        t.app.user().ChoosenTeacherName = "Teacher_Alpha";
        t.openScreen(MarksScreen);
        for (std::size_t i = 0; i < kBefore.size(); ++i)
            t.widget<Label>(label(i)).text = kBefore[i];
    }

    Dropdown& choices() { return t.widget<Dropdown>("Student_Mode.Choices"); }
    bool shown(const char* name) { return t.widget<Widget>(name).shown(); }
    // Picks the option with that text; the request it sent, if any.
    RecordedRequest* pick(const std::string& option) {
        // Looked up at the time of the call, so a test may append an option first and then pick
        // it.
        const auto& options = choices().options;
        const auto at = std::find(options.begin(), options.end(), option);
        EXPECT_NE(at, options.end()) << option;
        // Counting before and after the selection tells a new request from older ones still
        // recorded. An option that sends nothing yields null, so a test that goes on to use the
        // result must expect a request.
        const std::size_t before = t.fake.http.to("Student_Mode.php").size();
        t.select("Student_Mode.Choices", static_cast<int>(at - options.begin()));
        const auto sent = t.fake.http.to("Student_Mode.php");
        return sent.size() > before ? sent.back() : nullptr;
    }
    // Reads the labels in table order, so one comparison covers both changed and untouched labels.
    Marks marks() {
        Marks shownMarks;
        for (std::size_t i = 0; i < shownMarks.size(); ++i)
            shownMarks[i] = t.widget<Label>(label(i)).text;
        return shownMarks;
    }

    TestApp t;
};

// Opening alone sends nothing: no request to a ".php" address exists until a month is picked, and
// the marks panel stays hidden. Only the start of the heading is compared, which shows that it
// passed through shaping without fixing the shaped text.
TEST_F(MarksOfAMonth, OpensWithTheGreetingTheMonthsAndTheHeadingShaped) {
    EXPECT_EQ(t.widget<Label>("Student_Mode.Welcome").text, "Welcome, Demo Student");
    EXPECT_TRUE(t.widget<Label>("MarksScreen.Heading").text.starts_with("shaped[h]("));
    const std::vector<std::string> expected{"Select Month", "1st Month", "2nd Month", "3rd Month",
                                            "4th Month",    "5th Month", "6th Month", "7th Month",
                                            "8th Month",    "9th Month", "10th Month"};
    EXPECT_EQ(choices().options, expected);
    EXPECT_FALSE(shown("Student_Mode.DataPanel"));
    EXPECT_TRUE(t.fake.http.to(".php").empty());
}

// Uses no fixture, so the user's name was never set, and the greeting is then just its fixed
// beginning.
TEST(MarksGreeting, AnEmptyNameLeavesTheLayoutsText) {
    TestApp t;
    t.openScreen(MarksScreen);
    EXPECT_EQ(t.widget<Label>("Student_Mode.Welcome").text, "Welcome, ");
}

// The month number goes into five values: "3rd Month" sends Quiz3_1 to Quiz3_4 and Monthly_Exam_3.
// The cases cover different ordinal endings, and "10th Month" must give 10, not 1. The requests
// stay unanswered here, so each pick is made while the earlier ones are still pending.
TEST_F(MarksOfAMonth, EachMonthSendsItsFourQuizKeysAndItsExamKeyInOrder) {
    struct Case {
        const char* option;
        const char* month;
    };
    const Case cases[] = {{"1st Month", "1"}, {"3rd Month", "3"}, {"10th Month", "10"}};
    for (const Case& c : cases) {
        RecordedRequest* request = pick(c.option);
        ASSERT_NE(request, nullptr) << c.option;
        EXPECT_EQ(request->address, t.app.settings().ServerBaseAddress() + "/Student_Mode.php");
        const std::string m = c.month;
        EXPECT_EQ(fieldsOf(*request), (Fields{{"Quiz1", "Quiz" + m + "_1"},
                                              {"Quiz2", "Quiz" + m + "_2"},
                                              {"Quiz3", "Quiz" + m + "_3"},
                                              {"Quiz4", "Quiz" + m + "_4"},
                                              {"Exam", "Monthly_Exam_" + m},
                                              {"ID", "1001"},
                                              {"Teacher", "Teacher_Alpha"}}));
    }
}

// A month is picked first so that the panel is visible; otherwise its being hidden afterwards
// would prove nothing.
TEST_F(MarksOfAMonth, SelectMonthHidesTheMarksAndSendsNothing) {
    pick("2nd Month");
    EXPECT_TRUE(shown("Student_Mode.DataPanel"));
    EXPECT_EQ(pick("Select Month"), nullptr);
    EXPECT_FALSE(shown("Student_Mode.DataPanel"));
}

// An option outside the ten months leaves out the quiz and exam fields altogether instead of
// sending them empty. The request still goes out and the panel still opens.
TEST_F(MarksOfAMonth, AnOptionOfNoMonthSendsOnlyTheStudentAndTeacher) {
    choices().options.push_back("11th Month");
    RecordedRequest* request = pick("11th Month");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(fieldsOf(*request), (Fields{{"ID", "1001"}, {"Teacher", "Teacher_Alpha"}}));
    EXPECT_TRUE(shown("Student_Mode.DataPanel"));
}

// The reply is never given, so this is the state between the pick and the answer: panel and
// loading screen are both visible and the labels are unchanged.
TEST_F(MarksOfAMonth, TheMarksShowAtOnceWithTheirOldTextsWhileTheReplyIsAwaited) {
    pick("1st Month");
    EXPECT_TRUE(shown("Student_Mode.DataPanel"));
    EXPECT_TRUE(shown("Student_Mode.LoadingScreen"));
    EXPECT_EQ(marks(), kBefore);
}

// The name becomes part of the generated test's name, so it must be unique among the rows and hold
// only letters, digits or underscores.
struct ReplyCase {
    const char* name;
    const char* reply;
    Marks shown;
};

class MarksReply : public MarksOfAMonth, public ::testing::WithParamInterface<ReplyCase> {};

// Frames must run after the reply before the labels are read, as the screen handles the answer in
// its frame steps. The log must hold exactly one line, the raw reply, even where the fields are
// too few or too many.
TEST_P(MarksReply, FillsTheLabelsOfTheFieldsItHas) {
    const ReplyCase& c = GetParam();
    pick("3rd Month")->reply(c.reply);
    t.frames(2);
    EXPECT_FALSE(shown("Student_Mode.LoadingScreen"));
    EXPECT_EQ(marks(), c.shown);
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{c.reply}) << "logged before it is read";
}

// Fields pair with labels by position, and labels beyond the last field keep their old text. So
// "7%8" changes two labels, while an empty reply is still one empty field and changes the first to
// "Quiz 1: ". Four "%" signs make five empty fields and blank all the marks. Fields after the
// fifth are dropped, and spaces or line breaks inside a field are kept.
INSTANTIATE_TEST_SUITE_P(
    Replies, MarksReply,
    ::testing::Values(
        ReplyCase{"Five",
                  "7%8%9%10%20",
                  {"Quiz 1: 7", "Quiz 2: 8", "Quiz 3: 9", "Quiz 4: 10", "Monthly Exam: 20"}},
        ReplyCase{"SixthUnused",
                  "7%8%9%10%20%",
                  {"Quiz 1: 7", "Quiz 2: 8", "Quiz 3: 9", "Quiz 4: 10", "Monthly Exam: 20"}},
        ReplyCase{"MoreFields",
                  "1%2%3%4%5%6%7",
                  {"Quiz 1: 1", "Quiz 2: 2", "Quiz 3: 3", "Quiz 4: 4", "Monthly Exam: 5"}},
        ReplyCase{"Two", "7%8", {"Quiz 1: 7", "Quiz 2: 8", "old 3", "old 4", "old exam"}},
        ReplyCase{"Empty", "", {"Quiz 1: ", "old 2", "old 3", "old 4", "old exam"}},
        ReplyCase{"EmptyMarks",
                  "%%%%",
                  {"Quiz 1: ", "Quiz 2: ", "Quiz 3: ", "Quiz 4: ", "Monthly Exam: "}},
        ReplyCase{
            "TextAsItIs",
            " 7 %absent%\r\n%9.5%-",
            {"Quiz 1:  7 ", "Quiz 2: absent", "Quiz 3: \r\n", "Quiz 4: 9.5", "Monthly Exam: -"}}),
    [](const ::testing::TestParamInfo<ReplyCase>& row) { return std::string(row.param.name); });

// A read that failed leaves no other month's marks under the month picked: the labels keep
// their names only.
TEST_F(MarksOfAMonth, AFailedReadLeavesNoOtherMonthsMarksUnderThePick) {
    // The lambdas capture nothing, so they convert to the plain function pointer held here.
    struct Case {
        const char* what;
        void (*fail)(RecordedRequest&);
        const char* logged;
        const char* notice;
    };
    const Case cases[] = {
        {"transport", [](RecordedRequest& r) { r.failTransport("Couldn't connect to server"); },
         "Couldn't connect to server", "Connection failed, please try again."},
        {"403",
         [](RecordedRequest& r) {
             // The failed response carries a readable set of marks, so the blank labels below show
             // that the body of a failure is not used.
             r.body = "7%8%9%10%20";
             r.failHttp(403);
         },
         "HTTP 403", "The marks could not be read, please try again."},
        {"401 with its reason",
         [](RecordedRequest& r) {
             // The log gets the status and its reason but not this body, and a 401 has a notice of
             // its own, different from that of the 403.
             r.body = "Not signed in.";
             r.failHttp(401, "Unauthorized");
         },
         "HTTP 401 Unauthorized", "Your session has ended, please log in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful read comes first so that the labels really hold another month's marks, such
        // as "Quiz 1: 8", which the failure has to clear. Its log line is then removed so that
        // only the failure's line is compared.
        pick("1st Month")->reply("8%9%7%10%45");
        t.frames(2);
        t.fake.log.lines.clear();
        c.fail(*pick("2nd Month"));
        t.frames(2);
        EXPECT_EQ(choices().selected_text(), "2nd Month");
        EXPECT_EQ(marks(),
                  (Marks{"Quiz 1: ", "Quiz 2: ", "Quiz 3: ", "Quiz 4: ", "Monthly Exam: "}));
        EXPECT_FALSE(shown("Student_Mode.LoadingScreen"));
        EXPECT_TRUE(shown("Student_Mode.DataPanel"));
        EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{c.logged});
        EXPECT_EQ(t.widget<Label>("Student_Mode.ErrorText").text, c.notice);
        // Runs past the two seconds the message stays up, so the next case does not start with
        // this one's notice showing.
        t.run(2.1);
    }
}

// Only the month picked last is read: an earlier pick that fails later blanks nothing.
TEST_F(MarksOfAMonth, ALateFailureOfAnEarlierPickLeavesTheMarksShown) {
    // The first request stays pending while the second is sent and answered, so its failure
    // arrives when the labels already belong to the second month.
    RecordedRequest* first = pick("1st Month");
    pick("2nd Month")->reply("6%9%8%9%41");
    t.frames(2);
    first->failTransport("Couldn't connect to server");
    t.frames(2);
    EXPECT_EQ(marks(),
              (Marks{"Quiz 1: 6", "Quiz 2: 9", "Quiz 3: 8", "Quiz 4: 9", "Monthly Exam: 41"}));
    EXPECT_FALSE(shown("Student_Mode.ErrorPanel"));
}

TEST_F(MarksOfAMonth, ALostConnectionSaysSoForTwoSeconds) {
    EXPECT_FALSE(shown("Student_Mode.ErrorPanel"));
    pick("3rd Month")->failTransport("Couldn't connect to server");
    t.frames(2);
    EXPECT_TRUE(shown("Student_Mode.ErrorPanel"));
    EXPECT_EQ(t.widget<Label>("Student_Mode.ErrorText").text,
              "Connection failed, please try again.");
    // The two checks lie on either side of the limit: after 1.9 seconds the message is still up,
    // and after 0.2 more, 2.1 in all, it is gone.
    t.run(1.9);
    EXPECT_TRUE(shown("Student_Mode.ErrorPanel"));
    t.run(0.2);
    EXPECT_FALSE(shown("Student_Mode.ErrorPanel"));
    // An answer is no failure: no message.
    pick("4th Month")->reply("1%2%3%4%5");
    t.frames(2);
    EXPECT_FALSE(shown("Student_Mode.ErrorPanel"));
}

// The picker shows the month picked last, so the labels show that month's marks, whichever
// answer comes last; the earlier answer is still logged.
TEST_F(MarksOfAMonth, TheMonthPickedLastIsShown) {
    // Both requests are pending at once and are answered in reverse order, so the older answer is
    // the last to arrive.
    RecordedRequest* first = pick("1st Month");
    RecordedRequest* second = pick("2nd Month");
    second->reply("6%9%8%9%41");
    t.frames(2);
    first->reply("8%9%7%10%45");
    t.frames(2);
    EXPECT_EQ(marks(),
              (Marks{"Quiz 1: 6", "Quiz 2: 9", "Quiz 3: 8", "Quiz 4: 9", "Monthly Exam: 41"}));
    EXPECT_EQ(t.fake.log.lines, (std::vector<std::string>{"6%9%8%9%41", "8%9%7%10%45"}));
    // Nor does a late failure of an earlier pick say anything.
    RecordedRequest* third = pick("3rd Month");
    RecordedRequest* fourth = pick("4th Month");
    // The third request fails while the fourth is still awaited, so the silence comes from the
    // newer pick alone and not from an answer already shown.
    third->failTransport("Couldn't connect to server");
    t.frames(2);
    EXPECT_FALSE(shown("Student_Mode.ErrorPanel"));
    fourth->reply("1%2%3%4%5");
    t.frames(2);
    EXPECT_EQ(marks(),
              (Marks{"Quiz 1: 1", "Quiz 2: 2", "Quiz 3: 3", "Quiz 4: 4", "Monthly Exam: 5"}));
    // Nor after "Select Month".
    RecordedRequest* fifth = pick("5th Month");
    // This choice sends no request of its own, yet it still outdates the pending one: the labels
    // keep the fourth month's marks when the nines arrive.
    pick("Select Month");
    fifth->reply("9%9%9%9%9");
    t.frames(2);
    EXPECT_EQ(marks(),
              (Marks{"Quiz 1: 1", "Quiz 2: 2", "Quiz 3: 3", "Quiz 4: 4", "Monthly Exam: 5"}));
}

} // namespace
} // namespace sabora
