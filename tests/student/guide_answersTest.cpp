/*
 * Drives the guide answers screen as a student would: a tap on one of two buttons posts for a
 * list, the test plays the server's reply, and a picked option is opened by its index. The
 * fixture's helpers keep that order, since a reply can only go to a request already sent. Replies
 * are addresses ended by grave accents, and the cases pin how these become option names and which
 * address an index reaches. The two dropdowns keep separate options but share the one list
 * received last, so several tests load twice to show where options and addresses part.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

// These ids serve both to read the options and, cut after the dot, to build the Open button's
// name.
constexpr const char* kQuizzes = "guide_answers.qGuideAnswers";
constexpr const char* kExams = "guide_answers.eGuideAnswers";

class GuideAnswersTest : public StudentScreenTest {
protected:
    void SetUp() override { open(GuideAnswersScreen); }
    // The click must come first: it sends the request that answerLast then answers.
    void loadQuizzes(const std::string& reply) {
        t.click("guide_answers.FillGuideAnswers");
        answerLast(reply);
    }
    void loadExams(const std::string& reply) {
        t.click("guide_answers.FillExamsAnswers");
        answerLast(reply);
    }
    // Picks option `index` of the dropdown and taps its Open button.
    void openOption(const std::string& dropdown, int index) {
        // The selection is made before the tap because the button reads the current option. For
        // "guide_answers.qGuideAnswers" the part after the dot gives the button
        // "guide_answers.GoToURL(qGuideAnswers)".
        t.select(dropdown, index);
        t.click("guide_answers.GoToURL(" + dropdown.substr(dropdown.find('.') + 1) + ")");
    }
    bool shown(const char* panel) { return t.widget<Panel>(panel).shown(); }
};

// Opening must send neither request; a list is fetched only on a tap.
TEST_F(GuideAnswersTest, OpensOnTheChoiceWithNothingLoadedAndAsksForNothing) {
    EXPECT_TRUE(sent("Get_Guide_Answers.php").empty());
    EXPECT_TRUE(sent("Get_Exams_Answers.php").empty());
    EXPECT_TRUE(options(kQuizzes).empty());
    EXPECT_TRUE(options(kExams).empty());
    EXPECT_TRUE(shown("guide_answers.firstPanel"));
    EXPECT_FALSE(shown("guide_answers.quizesPanel"));
    EXPECT_FALSE(shown("guide_answers.examsPanel"));
}

struct ListCase {
    const char* button;
    const char* endpoint;
    const char* panel;
};

// Runs the same body once for each button, so both lists are held to the same request, panels and
// failure handling.
class EachList : public GuideAnswersTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(EachList, PostsTheChosenTeacherAndShowsItsView) {
    t.click(GetParam().button);
    // An assertion rather than an expectation: the lines below inspect the last request and mean
    // nothing unless exactly one was sent.
    ASSERT_EQ(sent(GetParam().endpoint).size(), 1u);
    test::expectPost(t, t.fake.http.last(), GetParam().endpoint, {"teacher"});
    EXPECT_EQ(t.fake.http.last().field("teacher"), "Teacher_Alpha");
    EXPECT_TRUE(shown("guide_answers.LoadingScreen"));
    // The list's panel is already up while the loading screen shows, so the view changes on the
    // tap and not on the reply.
    EXPECT_TRUE(shown(GetParam().panel));
    EXPECT_FALSE(shown("guide_answers.firstPanel"));
    // A failure takes the loading screen away and logs the error text, and adds no option to
    // either dropdown.
    failLast();
    EXPECT_FALSE(shown("guide_answers.LoadingScreen"));
    EXPECT_EQ(logged(), std::vector<std::string>{"HTTP 500"});
    EXPECT_TRUE(options("guide_answers.qGuideAnswers").empty());
    EXPECT_TRUE(options("guide_answers.eGuideAnswers").empty());
    // Nothing arrived, so the Open buttons open nothing.
    openOption(kQuizzes, 0);
    openOption(kExams, 0);
    EXPECT_TRUE(opened().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EachList,
    ::testing::Values(ListCase{"guide_answers.FillGuideAnswers", "Get_Guide_Answers.php",
                               "guide_answers.quizesPanel"},
                      ListCase{"guide_answers.FillExamsAnswers", "Get_Exams_Answers.php",
                               "guide_answers.examsPanel"}));

// A reply and the option names it gives in each dropdown.
struct NamesCase {
    std::string reply;
    std::vector<std::string> quizzes;
    std::vector<std::string> exams;
};

class OptionNames : public GuideAnswersTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(OptionNames, OneNameForEveryAddressFollowedByAGraveAccent) {
    // Both lists get the same reply, so any difference in the names comes from the dropdown and
    // not from the data.
    loadQuizzes(GetParam().reply);
    loadExams(GetParam().reply);
    EXPECT_EQ(options(kQuizzes), GetParam().quizzes);
    EXPECT_EQ(options(kExams), GetParam().exams);
}

std::string addresses(int n, const char* end = "`") {
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += "https://a.example/" + std::to_string(i) + (i < n ? "`" : end);
    return out;
}

// Options are counted by grave accents, not by addresses. Quizzes are named in groups of four: the
// fifth entry, index 4, is 4 / 4 + 1 = 2 and 4 % 4 + 1 = 1, so "Quiz 2.1", while exams simply
// count up. Nine entries are enough to cross two group borders.
INSTANTIATE_TEST_SUITE_P(
    Grammar, OptionNames,
    ::testing::Values(
        NamesCase{
            addresses(3), {"Quiz 1.1", "Quiz 1.2", "Quiz 1.3"}, {"Exam 1", "Exam 2", "Exam 3"}},
        NamesCase{addresses(9),
                  {"Quiz 1.1", "Quiz 1.2", "Quiz 1.3", "Quiz 1.4", "Quiz 2.1", "Quiz 2.2",
                   "Quiz 2.3", "Quiz 2.4", "Quiz 3.1"},
                  {"Exam 1", "Exam 2", "Exam 3", "Exam 4", "Exam 5", "Exam 6", "Exam 7", "Exam 8",
                   "Exam 9"}},
        // The last address has no grave accent after it: one option fewer.
        NamesCase{addresses(3, ""), {"Quiz 1.1", "Quiz 1.2"}, {"Exam 1", "Exam 2"}},
        NamesCase{"", {}, {}}, NamesCase{"Not Found", {}, {}},
        // Empty entries (a key not yet published) still count.
        NamesCase{"``x`", {"Quiz 1.1", "Quiz 1.2", "Quiz 1.3"}, {"Exam 1", "Exam 2", "Exam 3"}}));

TEST_F(GuideAnswersTest, ThePickedExamOpensItsAddressAndTheReplyIsLogged) {
    loadExams(addresses(3));
    // The exam reply is logged whole, before any splitting; the quiz reply is not logged at all,
    // as a later test checks.
    EXPECT_EQ(logged(), std::vector<std::string>{addresses(3)});
    // Indexes start at 0, so 2 is the third address.
    openOption(kExams, 2);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://a.example/3"});
}

// Staff published quiz 1.1 and 1.3: the gap between them is named like the others, and picking
// it says the key is not out yet rather than that an address failed.
TEST_F(GuideAnswersTest, AQuizWhoseKeyIsNotPublishedYetSaysSo) {
    // The two adjacent accents enclose an empty entry, which becomes option 1, "Quiz 1.2".
    loadQuizzes("https://a.example/1``https://a.example/3`");
    // The refusal must be set before the tap, as that is when the opener is asked. The panel's
    // text then has to depend on the address being empty.
    t.fake.opener.refuses = true;
    openOption(kQuizzes, 1);
    EXPECT_TRUE(shown("RefusedAddressPanel"));
    EXPECT_EQ(t.widget<Label>("RefusedAddressPanel.Text").text,
              "Nothing has been published here yet.");
}

TEST_F(GuideAnswersTest, TheQuizListIsNotLogged) {
    loadQuizzes(addresses(2));
    EXPECT_TRUE(logged().empty());
    openOption(kQuizzes, 1);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://a.example/2"});
}

// The exams are loaded second, so their list replaces the quiz addresses while the quiz options
// stay. Quiz option 0 therefore opens the exam address.
TEST_F(GuideAnswersTest, BothDropdownsReadTheListReceivedLast) {
    loadQuizzes("https://q.example/1`https://q.example/2`");
    loadExams("https://e.example/1`");
    openOption(kQuizzes, 0);
    // Option 1 of the quizzes is past the exam list's one entry: field 1 is the empty part
    // after the last grave accent.
    openOption(kQuizzes, 1);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://e.example/1", ""}));
}

// A second load adds its names to the dropdown but replaces the list. The dropdown then has four
// options over a list that splits into three parts: two addresses and the empty text after the
// last accent. Index 2 opens that empty part, and index 3 has no part and opens nothing.
TEST_F(GuideAnswersTest, OptionsAreAppendedAndPastTheListOpenNothing) {
    loadQuizzes(addresses(2));
    loadQuizzes(addresses(2));
    ASSERT_EQ(options(kQuizzes),
              (std::vector<std::string>{"Quiz 1.1", "Quiz 1.2", "Quiz 1.1", "Quiz 1.2"}));
    openOption(kQuizzes, 2); // the empty part after the last separator
    openOption(kQuizzes, 3); // past the list
    EXPECT_EQ(opened(), std::vector<std::string>{""});
}

// The failed request neither clears nor appends: two options remain, not none or four, and index 1
// still reaches the second address.
TEST_F(GuideAnswersTest, AFailedReloadKeepsTheListAndItsOptions) {
    loadQuizzes(addresses(2));
    t.click("guide_answers.FillGuideAnswers");
    failLast();
    EXPECT_EQ(options(kQuizzes).size(), 2u);
    openOption(kQuizzes, 1);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://a.example/2"});
}

TEST_F(GuideAnswersTest, AnEmptyListLeavesAnEmptyDropdownThatOpensNothing) {
    // A quiz address is held first, so the check also shows that an empty exam reply does not
    // leave that older address to be opened.
    loadQuizzes(addresses(1));
    loadExams("");
    openOption(kExams, 0);
    EXPECT_TRUE(opened().empty());
}

// Every third entry, from index 0, has an address and the others are empty. Index 9999 divides by
// 3 and opens the address; 9998 leaves 2 and opens the empty text. The last name follows from 9999
// / 4 + 1 = 2500 and 9999 % 4 + 1 = 4.
TEST_F(GuideAnswersTest, ALongListIsNamedAndReadToItsEndWithoutFault) {
    std::string reply;
    for (int i = 0; i < 10000; ++i)
        reply += i % 3 ? "`" : "https://a.example/`";
    loadQuizzes(reply);
    ASSERT_EQ(options(kQuizzes).size(), 10000u);
    EXPECT_EQ(options(kQuizzes).back(), "Quiz 2500.4");
    openOption(kQuizzes, 9999);
    openOption(kQuizzes, 9998);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://a.example/", ""}));
}

// The request is left unanswered, so going back must work while the list is still loading.
TEST_F(GuideAnswersTest, OtherAnswerKeysGoesBackToTheChoice) {
    t.click("guide_answers.FillExamsAnswers");
    t.click("guide_answers.HidePanel(examsPanel)");
    EXPECT_TRUE(shown("guide_answers.firstPanel"));
    EXPECT_FALSE(shown("guide_answers.examsPanel"));
}

TEST_F(GuideAnswersTest, LeavingWithAListInFlightDropsIt) {
    t.click("guide_answers.FillGuideAnswers");
    // The record is taken before leaving and stays readable afterwards, because the fake keeps its
    // own share of it when the screen's request object is destroyed.
    auto& request = t.fake.http.last();
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StudentHomeScreen);
    // Set by the destructor of the request object, so it proves the screen let go of the request
    // instead of leaving it to finish.
    EXPECT_TRUE(request.released);
}

} // namespace
} // namespace sabora
