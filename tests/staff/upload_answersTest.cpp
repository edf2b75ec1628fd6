/*
 * Drives the answer-key screen through simulated clicks, typing and server replies, and checks
 * what it sends and shows. A fixture logs in a staff id and opens the screen; its two helpers walk
 * the quiz or exam form up to the send and hand back the recorded request, which the test then
 * answers or fails. Time moves only when a test runs frames: two carry a click through to its
 * answer, and 120 more let the confirmation end in a reload. The identifier lists and the filling
 * of dropdowns are also checked directly, without a request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/upload_answers.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;

// Has to be exact, since one test looks at the screen one frame before the two seconds end and
// again on the last frame.
constexpr int kFramesOf2s = 120;

// GoogleTest builds a new fixture for each test, so requests, log lines and typed text do not
// carry over from one test to another.
class AnswerKeys : public ::testing::Test {
protected:
    void SetUp() override {
        t.app.user().id = 4711;
        t.openScreen(PublishAnswersScreen);
    }
    // Opens one form from the first panel, picks an option and types the address.
    RecordedRequest& publishQuiz(int option, const std::string& address) {
        // The panel is opened first, as a user would do it. The returned reference is still used
        // after later requests have been made, so recorded requests must stay where they are in
        // memory.
        t.click("upload_answers.ShowPanel(SecondPanel)");
        t.select("upload_answers.quizDD", option);
        t.type("upload_answers.quizField", address);
        t.click("upload_answers.FillQAnswers");
        return t.fake.http.last();
    }
    RecordedRequest& publishExam(int option, const std::string& address) {
        t.click("upload_answers.ShowPanel(ThirdPanel)");
        t.select("upload_answers.examDD", option);
        t.type("upload_answers.examField", address);
        t.click("upload_answers.FillEAnswers");
        return t.fake.http.last();
    }
    bool shown(const char* panel) { return t.widget<Panel>(panel).shown(); }

    TestApp t;
};

// A quiz's position is (month - 1) * 4 + (quiz - 1). For q2_3 that is 1 * 4 + 2 = 6, and for q10_1
// it is 9 * 4 + 0 = 36. The form tests rely on this order when they pick options by index.
TEST(AnswerKeyIdentifiers, QuizzesAreMonthMajorAndExamsOnePerMonth) {
    const auto quizzes = upload_answers::quizIdentifiers();
    ASSERT_EQ(quizzes.size(), 40u);
    EXPECT_EQ(quizzes[0], "q1_1");
    EXPECT_EQ(quizzes[3], "q1_4");
    EXPECT_EQ(quizzes[4], "q2_1");
    EXPECT_EQ(quizzes[6], "q2_3");
    EXPECT_EQ(quizzes[36], "q10_1");
    EXPECT_EQ(quizzes[39], "q10_4");
    EXPECT_EQ(
        upload_answers::examIdentifiers(),
        (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10"}));
}

TEST_F(AnswerKeys, TheScreenOpensOnTheChoiceWithEachListFilledOnce) {
    EXPECT_TRUE(shown("MainMenu_Manager.FirstPanel"));
    EXPECT_FALSE(shown("MainMenu_Manager.SecondPanel"));
    EXPECT_FALSE(shown("MainMenu_Manager.ThirdPanel"));
    // Comparing the whole list also catches a double fill, which would give 80 quiz options, or 20
    // exam options below.
    EXPECT_EQ(t.widget<Dropdown>("upload_answers.quizDD").options,
              upload_answers::quizIdentifiers());
    EXPECT_EQ(t.widget<Dropdown>("upload_answers.examDD").options,
              upload_answers::examIdentifiers());
}

// Uses dropdowns of its own, so the lists the open screen has already filled do not affect the
// counts. One starting option plus 40 quizzes makes 41, and a second fill makes 81 with q1_1 again
// at index 41. For exams it is 1 + 10 + 10 = 21.
TEST_F(AnswerKeys, FillingAppendsAfterWhatTheDropdownHoldsAndNeverClears) {
    upload_answers c(t.app, t.app.screen());
    Dropdown quizzes("quizzes", {"Pick a quiz"});
    c.fillQuizes(&quizzes);
    ASSERT_EQ(quizzes.options.size(), 41u);
    EXPECT_EQ(quizzes.options[0], "Pick a quiz");
    EXPECT_EQ(quizzes.options[1], "q1_1");
    c.fillQuizes(&quizzes);
    ASSERT_EQ(quizzes.options.size(), 81u);
    EXPECT_EQ(quizzes.options[41], "q1_1");

    Dropdown exams("exams", {"Pick an exam"});
    c.fillExams(&exams);
    c.fillExams(&exams);
    ASSERT_EQ(exams.options.size(), 21u);
    EXPECT_EQ(exams.options[10], "e10");
    EXPECT_EQ(exams.options[11], "e1");
}

// One row of the form test: exam selects the helper, option is the dropdown index, and id is the
// identifier expected under idField.
struct FormCase {
    bool exam;
    int option;
    const char* address;
    const char* endpoint;
    const char* idField;
    const char* id;
};

class AnswerKeyForm : public AnswerKeys, public ::testing::WithParamInterface<FormCase> {};

TEST_P(AnswerKeyForm, SendsTheAddressAsTypedTheStaffIdAndTheChosenIdentifier) {
    const FormCase c = GetParam();
    RecordedRequest& request =
        c.exam ? publishExam(c.option, c.address) : publishQuiz(c.option, c.address);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/" + c.endpoint);
    // Compares names and order together, so an extra, missing or moved field fails here before any
    // value is read.
    ASSERT_EQ(request.fieldNames(), (std::vector<std::string>{"toUpload", "AdminID", c.idField}));
    EXPECT_EQ(request.field("toUpload"), c.address);
    EXPECT_EQ(request.field("AdminID"), "4711");
    EXPECT_EQ(request.field(c.idField), c.id);
    // No frame has run since the click, so the overlay must appear within the click itself.
    EXPECT_TRUE(shown("upload_answers.LoadingScreen"));
}

// The rows take the first and last quiz, the first and last exam and one quiz between. They also
// show that an empty address is still sent, and that outer spaces, &, =, % and non-Latin text
// reach the request's fields unchanged.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnswerKeyForm,
    ::testing::Values(
        FormCase{false, 6, "https://example.org/q2_3.pdf", "Upload_Answers.php", "quizNum", "q2_3"},
        FormCase{false, 0, "", "Upload_Answers.php", "quizNum", "q1_1"},
        FormCase{false, 39, "  a b&c=d%20 ", "Upload_Answers.php", "quizNum", "q10_4"},
        FormCase{true, 9, "https://example.org/e10", "Upload_Exam_Answers.php", "examNum", "e10"},
        FormCase{true, 0, "مفتاح", "Upload_Exam_Answers.php", "examNum", "e1"}));

TEST_F(AnswerKeys, TheStaffIdComesFromTheLatestLogin) {
    // The id changes after the screen has opened with 4711, so the screen must read it when
    // sending and not keep an earlier copy.
    t.app.user().id = -5;
    EXPECT_EQ(publishQuiz(0, "x").field("AdminID"), "-5");
}

TEST_F(AnswerKeys, SuccessConfirmsForTwoSecondsThenReloadsAFreshScreen) {
    publishQuiz(6, "https://example.org/k").reply("Saved.");
    t.frames(2); // the frame of the click, then the one that reads the answer
    EXPECT_FALSE(shown("upload_answers.LoadingScreen"));
    EXPECT_TRUE(shown("upload_answers.DonePanel"));
    // Text placed in the form that was not sent serves as a marker: it survives as long as this
    // screen does and disappears with the reload.
    t.widget<TextField>("upload_answers.examField").text = "old copy";

    // 119 frames leave the old screen in place and the 120th reloads it, which pins the wait to
    // the exact frame.
    t.frames(kFramesOf2s - 1);
    EXPECT_EQ(t.widget<TextField>("upload_answers.examField").text, "old copy");
    t.frames(1);
    EXPECT_EQ(t.screen(), PublishAnswersScreen);
    EXPECT_EQ(t.widget<TextField>("upload_answers.examField").text, "");
    EXPECT_EQ(t.widget<TextField>("upload_answers.quizField").text, "");
    EXPECT_FALSE(shown("upload_answers.DonePanel"));
    EXPECT_TRUE(shown("MainMenu_Manager.FirstPanel"));
    EXPECT_FALSE(shown("MainMenu_Manager.SecondPanel"));
    EXPECT_EQ(t.widget<Dropdown>("upload_answers.quizDD").selected, 0);
    EXPECT_EQ(t.widget<Dropdown>("upload_answers.quizDD").options.size(), 40u);
    EXPECT_TRUE(t.fake.log.lines.empty());
}

TEST_F(AnswerKeys, AnyOrdinaryReplyCountsAsSuccess) {
    // The binary reply is built with its length, 10 bytes, because its leading zero byte would
    // otherwise end the string at once.
    for (const std::string& reply :
         {std::string("ERROR"), std::string(200000, '%'), std::string("\0\xff\xfe binary", 10)}) {
        t.openScreen(PublishAnswersScreen);
        publishExam(3, "https://example.org/e4").reply(reply);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_TRUE(shown("upload_answers.DonePanel"));
        t.frames(kFramesOf2s);
        EXPECT_EQ(t.widget<TextField>("upload_answers.examField").text, "");
    }
}

TEST_F(AnswerKeys, AFailureIsLoggedOnceAndLeavesTheFormForAnotherTry) {
    // Both rounds use the same open screen, so the second also proves that a form left by a
    // failure can send again. The log is emptied between them to keep the expected line count at
    // one.
    for (bool transport : {true, false}) {
        t.fake.log.lines.clear();
        RecordedRequest& request = publishQuiz(5, "https://example.org/k");
        transport ? request.failTransport("Couldn't connect to server") : request.failHttp(403);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_FALSE(shown("upload_answers.LoadingScreen"));
        // Six seconds is three times the confirmation, long enough for a wrongly started one to
        // have reloaded the screen and emptied the form.
        t.frames(3 * kFramesOf2s);
        EXPECT_EQ(t.fake.log.lines,
                  std::vector<std::string>{transport ? "Couldn't connect to server" : "HTTP 403"});
        EXPECT_FALSE(shown("upload_answers.DonePanel"));
        EXPECT_TRUE(shown("MainMenu_Manager.SecondPanel"));
        EXPECT_EQ(t.widget<TextField>("upload_answers.quizField").text, "https://example.org/k");
        // Option 5 is month 2, quiz 2, from 5 = 1 * 4 + 1.
        EXPECT_EQ(t.widget<Dropdown>("upload_answers.quizDD").selected_text(), "q2_2");
        EXPECT_TRUE(request.released);
    }
}

TEST_F(AnswerKeys, LeavingDuringTheConfirmationEndsTheTaskWithoutAReload) {
    publishQuiz(0, "k").reply("");
    t.frames(2);     // the frame of the click, then the one that reads the answer
    t.click("back"); // from the quiz form to the choice
    t.click("back"); // and to the staff menu
    t.frames(1);
    ASSERT_EQ(t.screen(), StaffMenuScreen);
    // The full two seconds pass after leaving, so a confirmation still running would have brought
    // the answers screen back by now.
    t.frames(kFramesOf2s);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

TEST_F(AnswerKeys, RepeatedClicksRunSideBySideAndTheFirstSuccessReloads) {
    // The first request is never answered, so its release can only come from its task being ended.
    RecordedRequest& first = publishQuiz(0, "k");
    t.click("upload_answers.FillQAnswers");
    RecordedRequest& second = t.fake.http.last();
    ASSERT_NE(&first, &second);
    second.reply("");
    t.frames(2 + kFramesOf2s);
    EXPECT_TRUE(first.released); // the reload ended the first task
    EXPECT_EQ(t.fake.http.to("Upload_Answers.php").size(), 2u);
}

TEST_F(AnswerKeys, BackLeavesAFormForTheChoiceAndTheChoiceForTheMenu) {
    t.click("upload_answers.ShowPanel(ThirdPanel)");
    t.type("upload_answers.examField", "typed");
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), PublishAnswersScreen);
    EXPECT_TRUE(shown("MainMenu_Manager.FirstPanel"));
    EXPECT_FALSE(shown("MainMenu_Manager.ThirdPanel"));
    // Going back to the choice keeps the typed text, unlike the reload after a success, which
    // empties it.
    EXPECT_EQ(t.widget<TextField>("upload_answers.examField").text, "typed");
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

} // namespace
} // namespace sabora
