/*
 * Exercises the staff screen that looks up a student's marks, from the id check to the quiz and
 * exam results. The check must be answered first; a page click then takes the id from the field
 * and fills that page's key list, and lookups send the taken id with the chosen key. Replies are
 * split at percent signs and appended to the label captions, so labels grow until the screen is
 * loaded again. The tests hold requests open and answer them in a chosen order, comparing labels,
 * log lines and the widget copy before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/getUser.h"
#include "tests/staff/StaffTest.h"
#include "wire/AssessmentKey.h"

namespace sabora {
namespace {

using test::Fields;
using test::fieldsOf;
using test::kStaffId;
using test::RecordedRequest;
using Lines = std::vector<std::string>;

// The captions as the layout gives them, shaped by the Fix click on opening.
const std::string kName = "shaped[h](:الاسم)";
// The mark shaped[h](...) around a caption shows that it went through the shaping step, so a
// caption left unshaped would fail the comparison.
const std::string kQuiz = "shaped[h](:الاختبار)";
const std::string kMonth = "shaped[h](:الشهر)";
const std::string kMark = "shaped[h](:الدرجة)";
const std::string kUnknownIdText = "shaped[h](لا يوجد طالب بهذا الرقم)";

class ViewStudent : public test::StaffScreen {
protected:
    ViewStudent() : StaffScreen(ViewStudentScreen) {}

    // Returns the latest request of any kind, so the click must really send the check; otherwise
    // an older request would come back.
    RecordedRequest& check(const std::string& typed) {
        t.type("getUser.IDField", typed);
        t.click("getUser.CallCheckID");
        return t.fake.http.last();
    }
    // Types and confirms the id, then opens the quiz or the exam page.
    void confirm(const std::string& typed, const char* page = "getUser.b1") {
        // The page click matters beyond showing the page: it takes the id and fills the key list.
        // The log is cleared because the check's reply was written there, and tests compare the
        // lines of their lookup alone.
        answer(check(typed), "OK");
        t.click(page);
        t.fake.log.lines.clear();
    }
    RecordedRequest& lookUp(const char* button, int option) {
        // The std::string makes this a comparison of text; two const char* would be compared by
        // address. The option is selected before the click because the lookup takes its key at
        // that moment.
        t.select(button == std::string("getUser.getQuiz") ? "getUser.quizesDropdown"
                                                          : "getUser.examsDropdown",
                 option);
        t.click(button);
        return t.fake.http.last();
    }
    // Order is name, mark, key, the same as in examLabels(), so tests can compare either page in
    // one go.
    std::vector<std::string> quizLabels() {
        return {text("getUser.QlblName"), text("getUser.QlblGrade"), text("getUser.lblQuizNum")};
    }
    std::vector<std::string> examLabels() {
        return {text("getUser.ElblName"), text("getUser.ElblGrade"), text("getUser.lblExamNum")};
    }
};

// Option indices: the layout's placeholder comes first, then the keys in their order.
int quizOption(int month, int quiz) {
    // The leading 1 skips the placeholder. With four quizzes a month, quizOption(3, 2) is 1 + 2 *
    // 4 + 1 = 10, and the last key, quizOption(10, 4), is 1 + 36 + 3 = 40.
    return 1 + (month - 1) * AssessmentKey::kQuizzesPerMonth + (quiz - 1);
}
int examOption(int month) {
    // The placeholder at index 0 makes up for months counting from 1, so month 3 is option 3.
    return month;
}

TEST_F(ViewStudent, OpensWithItsCaptionsShapedAndNothingSent) {
    EXPECT_TRUE(t.fake.http.to(".php").empty());
    EXPECT_EQ(text("ViewStudentScreen.IdHeading"), "shaped[h](ابحث عن طالب برقمه)");
    EXPECT_EQ(quizLabels(), (Lines{kName, kMark, kQuiz}));
    EXPECT_EQ(examLabels(), (Lines{kName, kMark, kMonth}));
    EXPECT_EQ(text("getUser.ERROR"), kUnknownIdText);
    EXPECT_TRUE(field("getUser.IDField").interactable);
    // Both ways on are off until an id has been confirmed.
    EXPECT_FALSE(t.widget<Button>("getUser.b1").interactable);
    EXPECT_FALSE(t.widget<Button>("getUser.b2").interactable);
    EXPECT_TRUE(shown("ViewStudentScreen.Page1"));
}

TEST_F(ViewStudent, TheCheckSendsTheIdAsTypedWithTheStaffId) {
    RecordedRequest& request = check("00315");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/ValidateID.php");
    // The check keeps the leading zeros of "00315"; the lookups later send the parsed number, 315.
    EXPECT_EQ(fieldsOf(request), (Fields{{"ID", "00315"}, {"AdminID", "9001"}}));
    EXPECT_TRUE(shown("getUser.LoadingScreen"));
}

class LookupConfirming : public ViewStudent, public ::testing::WithParamInterface<const char*> {};

TEST_P(LookupConfirming, AnyReplyButErrorLocksTheIdAndEnablesTheWayOn) {
    // Marks this copy of the field so that sameCopy() can tell later whether the screen was loaded
    // again.
    markCopy("getUser.IDField");
    answer(check("315"), GetParam());
    EXPECT_FALSE(shown("getUser.LoadingScreen"));
    EXPECT_FALSE(field("getUser.IDField").interactable);
    EXPECT_TRUE(t.widget<Button>("getUser.b1").interactable);
    EXPECT_TRUE(t.widget<Button>("getUser.b2").interactable);
    EXPECT_FALSE(shown("getUser.ErrorPanel"));
    EXPECT_EQ(t.fake.log.lines, Lines{GetParam()});
    // 200 frames go well past the 120 after which a rejected id reloads the screen, so a wrongly
    // started wait would show up here.
    t.frames(200);
    EXPECT_TRUE(sameCopy("getUser.IDField"));
}

// Near misses of "ERROR" in case, blanks or a line break, and an empty reply, all confirm the id:
// the comparison is exact.
INSTANTIATE_TEST_SUITE_P(Replies, LookupConfirming,
                         ::testing::Values("OK", "", "error", "Error", "ERROR ", " ERROR",
                                           "ERROR\n"));

TEST_F(ViewStudent, AnIdEmptiedBeforeTheReplyIsLockedWithTheButtonsOff) {
    RecordedRequest& request = check("315");
    // The reply locks the field whatever it holds by then, but the buttons also need some text in
    // it, so emptying the field leaves them off.
    t.type("getUser.IDField", "");
    answer(request, "OK");
    EXPECT_FALSE(field("getUser.IDField").interactable);
    EXPECT_FALSE(t.widget<Button>("getUser.b1").interactable);
    EXPECT_FALSE(t.widget<Button>("getUser.b2").interactable);
}

TEST_F(ViewStudent, AnUnknownIdShowsTheNoticeForTwoSecondsThenAFreshScreen) {
    markCopy("getUser.IDField");
    answer(check("315"), "ERROR");
    EXPECT_TRUE(shown("getUser.ErrorPanel"));
    EXPECT_EQ(text("getUser.ERROR"), kUnknownIdText);
    EXPECT_EQ(t.fake.log.lines, Lines{"ERROR"});
    // After 119 frames the notice still stands on the same copy; the 120th loads the screen again.
    // The screen id is the same before and after, so the lost mark is what proves the reload.
    t.frames(test::kFramesOf2s - 1);
    EXPECT_TRUE(shown("getUser.ErrorPanel"));
    EXPECT_TRUE(sameCopy("getUser.IDField"));
    t.frames(1);
    EXPECT_EQ(t.screen(), ViewStudentScreen);
    EXPECT_FALSE(sameCopy("getUser.IDField"));
    EXPECT_EQ(field("getUser.IDField").text, "");
    EXPECT_FALSE(shown("getUser.ErrorPanel"));
    EXPECT_EQ(quizLabels(), (Lines{kName, kMark, kQuiz}));
}

TEST_F(ViewStudent, LeavingDuringTheNoticeEndsIt) {
    answer(check("315"), "ERROR");
    t.click("back");
    // 130 frames outlast the notice. If its wait were still running, it would bring this screen
    // back over the staff menu.
    t.frames(test::kFramesOf2s + 10);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

TEST_F(ViewStudent, ALostCheckConfirmsNothingAndKeepsTheTypedId) {
    markCopy("getUser.IDField");
    // A failed check says nothing about the id, so its notice goes away without a reload and the
    // typed text stays editable. All failures run on one copy of the screen, hence the log cleared
    // on each turn.
    for (const test::IdCheckFailure& c : test::idCheckFailures()) {
        SCOPED_TRACE(c.logged);
        t.fake.log.lines.clear();
        RecordedRequest& request = check("0315");
        // Status 0 stands for a failure without an HTTP answer; other values are sent as the HTTP
        // status.
        c.status == 0 ? request.failTransport(c.logged) : request.failHttp(c.status);
        t.frames(2);
        EXPECT_TRUE(shown("getUser.ErrorPanel"));
        EXPECT_EQ(text("getUser.ERROR"), c.notice);
        EXPECT_EQ(t.fake.log.lines, Lines{c.logged});
        t.frames(test::kFramesOf2s);
        EXPECT_FALSE(shown("getUser.ErrorPanel"));
        EXPECT_TRUE(sameCopy("getUser.IDField")) << "no reload";
        EXPECT_EQ(field("getUser.IDField").text, "0315");
        EXPECT_TRUE(field("getUser.IDField").interactable);
        EXPECT_FALSE(t.widget<Button>("getUser.b1").interactable);
    }
    // An unknown id after a lost check shows the layout's message again.
    answer(check("315"), "ERROR");
    EXPECT_EQ(text("getUser.ERROR"), kUnknownIdText);
}

struct IdCase {
    const char* typed;
    std::int32_t id; // after GetID, starting from 41
};

class GettingTheId : public ViewStudent, public ::testing::WithParamInterface<IdCase> {};

TEST_P(GettingTheId, ParsesA32BitIntegerOrKeepsTheValue) {
    // Stores 41 as the known earlier value. The second page click parses the new text, and 41
    // coming back means that the parse was refused.
    confirm("41");
    t.type("getUser.IDField", GetParam().typed);
    t.click("getUser.b1"); // runs GetID again
    EXPECT_EQ(lookUp("getUser.getQuiz", 1).field("ID"), std::to_string(GetParam().id));
}

// Leading zeros, outer blanks and a sign are accepted. 2147483647 is the largest 32-bit integer,
// so one more keeps 41, and "31 5" is refused as a whole instead of giving 31.
INSTANTIATE_TEST_SUITE_P(Texts, GettingTheId,
                         ::testing::Values(IdCase{"315", 315}, IdCase{"00315", 315},
                                           IdCase{" 315\t", 315}, IdCase{"+315", 315},
                                           IdCase{"-315", -315}, IdCase{"2147483647", 2147483647},
                                           IdCase{"2147483648", 41}, IdCase{"", 41},
                                           IdCase{"31 5", 41}, IdCase{"abc", 41}));

TEST_F(ViewStudent, LookupsSendTheIdThatGetIdTookNotTheFieldText) {
    answer(check("315"), "OK");
    t.click("getUser.b1"); // runs GetID
    // The field changes after the page click has taken 315, so sending 316 would mean that the
    // lookup reads the field.
    t.type("getUser.IDField", "316");
    EXPECT_EQ(lookUp("getUser.getQuiz", 1).field("ID"), "315");
}

TEST_F(ViewStudent, Id315Quiz3_2ShowsNameMarkAndQuiz) {
    confirm("00315");
    RecordedRequest& request = lookUp("getUser.getQuiz", quizOption(3, 2));
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Get_Quiz.php");
    EXPECT_EQ(fieldsOf(request),
              (Fields{{"ID", "315"}, {"AdminID", "9001"}, {"QuizNum", "Quiz3_2"}}));
    EXPECT_TRUE(shown("getUser.LoadingScreen"));
    answer(request, "StudentA%17");
    EXPECT_FALSE(shown("getUser.LoadingScreen"));
    // Each value is appended to its caption after a fixed run of blanks: 11 before the name, 6
    // before the mark and the key. The key loses its "Quiz" prefix, so Quiz3_2 shows as 3_2.
    EXPECT_EQ(quizLabels(),
              (Lines{kName + std::string(11, ' ') + "StudentA", kMark + std::string(6, ' ') + "17",
                     kQuiz + std::string(6, ' ') + "3_2"}));
    EXPECT_EQ(t.fake.log.lines, Lines{"StudentA"});
}

TEST_F(ViewStudent, ExamLookupShowsNameMarkAndMonth) {
    confirm("315", "getUser.b2");
    RecordedRequest& request = lookUp("getUser.getExam", examOption(3));
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Get_Exam.php");
    EXPECT_EQ(fieldsOf(request),
              (Fields{{"ID", "315"}, {"AdminID", "9001"}, {"ExamNum", "Monthly_Exam_3"}}));
    answer(request, "StudentA%45");
    EXPECT_EQ(examLabels(),
              (Lines{kName + std::string(11, ' ') + "StudentA", kMark + std::string(6, ' ') + "45",
                     kMonth + std::string(6, ' ') + "3"}));
    // The notice and the key are written by the click, before any answer; the reply then adds
    // itself whole. The quiz lookup logs just the name.
    EXPECT_EQ(t.fake.log.lines, (Lines{getUser::kExamNotice, "Monthly_Exam_3", "StudentA%45"}));
}

struct KeyCase {
    bool quiz;
    int option;
    const char* shown; // what the key's label gains after its six blanks
};

class KeyPart : public ViewStudent, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPart, IsTheKeyWithoutItsPrefix) {
    const KeyCase c = GetParam();
    confirm("315", c.quiz ? "getUser.b1" : "getUser.b2");
    answer(lookUp(c.quiz ? "getUser.getQuiz" : "getUser.getExam", c.option), "S%1");
    EXPECT_EQ(text(c.quiz ? "getUser.lblQuizNum" : "getUser.lblExamNum"),
              (c.quiz ? kQuiz : kMonth) + std::string(6, ' ') + c.shown);
}

// The first and last key of each kind: month 10 checks that a two-digit number survives the
// removal of the prefix.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPart,
                         ::testing::Values(KeyCase{true, quizOption(1, 1), "1_1"},
                                           KeyCase{true, quizOption(10, 4), "10_4"},
                                           KeyCase{false, examOption(1), "1"},
                                           KeyCase{false, examOption(10), "10"}));

TEST_F(ViewStudent, FieldsAfterTheSecondAreNotShown) {
    confirm("315");
    answer(lookUp("getUser.getQuiz", 1), "StudentA%17%Quiz1_1%extra");
    EXPECT_EQ(text("getUser.QlblGrade"), kMark + std::string(6, ' ') + "17");
}

TEST_F(ViewStudent, LookupsAppendInTheOrderTheirRepliesArrive) {
    confirm("315");
    // Two lookups are open at once and answered in reverse. Since replies append, mark 9 comes
    // before 12, and 2_1 before 1_2.
    RecordedRequest& first = lookUp("getUser.getQuiz", quizOption(1, 2));
    RecordedRequest& second = lookUp("getUser.getQuiz", quizOption(2, 1));
    answer(second, "StudentA%9");
    EXPECT_FALSE(shown("getUser.LoadingScreen")) << "the first reply hides the shared overlay";
    answer(first, "StudentA%12");
    EXPECT_EQ(quizLabels(),
              (Lines{kName + std::string(11, ' ') + "StudentA" + std::string(11, ' ') + "StudentA",
                     kMark + std::string(6, ' ') + "9" + std::string(6, ' ') + "12",
                     // Each reply shows the key it was asked for.
                     kQuiz + std::string(6, ' ') + "2_1" + std::string(6, ' ') + "1_2"}));
}

TEST_F(ViewStudent, TheKeyShownIsTheOneTheLookupAskedFor) {
    confirm("315");
    t.click("getUser.b2"); // both key lists filled
    RecordedRequest& quiz = lookUp("getUser.getQuiz", quizOption(1, 2));
    // The selection moves on while the reply is pending. The label must still show 1_2, so the key
    // has to be kept with the request and not read from the dropdown when the reply comes.
    t.select("getUser.quizesDropdown", quizOption(4, 3));
    answer(quiz, "StudentA%9");
    EXPECT_EQ(quiz.field("QuizNum"), "Quiz1_2");
    EXPECT_EQ(text("getUser.lblQuizNum"), kQuiz + std::string(6, ' ') + "1_2");
    RecordedRequest& exam = lookUp("getUser.getExam", examOption(3));
    t.select("getUser.examsDropdown", examOption(7));
    answer(exam, "StudentA%40");
    EXPECT_EQ(exam.field("ExamNum"), "Monthly_Exam_3");
    EXPECT_EQ(text("getUser.lblExamNum"), kMonth + std::string(6, ' ') + "3");
}

// A mark cannot be shown when the reply has no percent sign, or when the lookup was made with the
// placeholder instead of a key.
struct UnreadableCase {
    const char* reply;
    int option; // 0 is the layout's placeholder, not a key
};

class UnreadableMark : public ViewStudent, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableMark, LeavesTheLabelsAndWritesOneLine) {
    for (bool quiz : {true, false}) {
        SCOPED_TRACE(quiz ? "quiz" : "exam");
        confirm("315", quiz ? "getUser.b1" : "getUser.b2");
        const Lines before = quiz ? quizLabels() : examLabels();
        RecordedRequest& request =
            lookUp(quiz ? "getUser.getQuiz" : "getUser.getExam", GetParam().option);
        // Counted after the click because an exam lookup has already logged its notice and key by
        // then; the difference covers the reply alone.
        const std::size_t logged = t.fake.log.lines.size();
        answer(request, GetParam().reply);
        EXPECT_EQ(quiz ? quizLabels() : examLabels(), before);
        // The exam lookup writes its reply first, as it does for any reply.
        EXPECT_EQ(t.fake.log.lines.size(), logged + (quiz ? 1 : 2)) << t.fake.log.lines.back();
        // The confirmed id is locked and the labels may hold state, so the exam turn starts from a
        // newly opened screen.
        t.openScreen(ViewStudentScreen);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, UnreadableMark,
                         ::testing::Values(UnreadableCase{"", 1}, UnreadableCase{"StudentA", 1},
                                           UnreadableCase{"StudentA%17", 0}));

TEST_F(ViewStudent, NoMarkReplyCrashesTheScreen) {
    confirm("315");
    // Each reply goes to the quiz, exam and diagnostic readers in turn on one screen, so trouble
    // left behind by one reply could also surface in the next.
    for (const std::string& reply : test::hostileReplies()) {
        answer(lookUp("getUser.getQuiz", 1), reply);
        answer(lookUp("getUser.getExam", 1), reply);
        t.click("getUser.getData");
        answer(t.fake.http.last(), reply);
    }
    EXPECT_EQ(t.screen(), ViewStudentScreen);
    EXPECT_FALSE(shown("getUser.LoadingScreen"));
}

TEST_F(ViewStudent, FailedLookupsLogTheErrorAndLeaveTheLabels) {
    confirm("315");
    t.click("getUser.b2"); // both key lists filled
    const Lines quiz = quizLabels(), exam = examLabels();
    lookUp("getUser.getQuiz", 1).failTransport("Connection refused");
    t.frames(2);
    // A failed quiz lookup logs the error and then the body, here an empty line. The exam lookup
    // further down adds just the error after its two lines from the click.
    EXPECT_EQ(t.fake.log.lines, (Lines{"Connection refused", ""}));
    t.fake.log.lines.clear();
    // An error status comes with the server's reason: the body follows the error text.
    RecordedRequest& refused = lookUp("getUser.getQuiz", 1);
    refused.body = "No such student of your teacher.";
    refused.failHttp(404);
    t.frames(2);
    EXPECT_EQ(t.fake.log.lines, (Lines{"HTTP 404", "No such student of your teacher."}));
    t.fake.log.lines.clear();
    lookUp("getUser.getExam", 1).failHttp(404);
    t.frames(2);
    EXPECT_EQ(t.fake.log.lines, (Lines{getUser::kExamNotice, "Monthly_Exam_1", "HTTP 404"}));
    EXPECT_EQ(quizLabels(), quiz);
    EXPECT_EQ(examLabels(), exam);
    EXPECT_FALSE(shown("getUser.LoadingScreen"));
    // The id check is among these, so success, transport failure and HTTP failure are all shown to
    // release their request.
    for (auto* request : t.fake.http.to(".php"))
        EXPECT_TRUE(request->released);
}

TEST_F(ViewStudent, TheKeyListsAreAppendedAfterThePlaceholderEachTimeTheyAreFilled) {
    answer(check("315"), "OK");
    t.click("getUser.b1");
    std::vector<std::string> quizzes{"Choose a quiz"};
    for (const auto& key : AssessmentKey::quizKeys())
        quizzes.push_back(key);
    EXPECT_EQ(dropdown("getUser.quizesDropdown").options, quizzes);
    t.click("getUser.b1");
    // The placeholder plus twice 40 keys makes 81. The second run starts at index 41, right after
    // the first run's last key at 40.
    EXPECT_EQ(dropdown("getUser.quizesDropdown").options.size(), 81u);
    EXPECT_EQ(dropdown("getUser.quizesDropdown").options[41], "Quiz1_1");
    t.click("getUser.b2");
    EXPECT_EQ(dropdown("getUser.examsDropdown").options.size(), 11u);
    EXPECT_EQ(dropdown("getUser.examsDropdown").options[10], "Monthly_Exam_10");
}

struct RecordCase {
    const char* reply;
    Lines logged;
};

class Diagnostic : public ViewStudent, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Diagnostic, WritesTheReplyAndItsFirstTwoRecords) {
    // Works without a confirmed id, and unlike the lookups it sends no fields and shows no loading
    // overlay.
    t.click("getUser.getData");
    RecordedRequest& request = t.fake.http.last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Retrieve_Record.php");
    EXPECT_TRUE(request.fields.empty());
    EXPECT_FALSE(shown("getUser.LoadingScreen"));
    answer(request, GetParam().reply);
    EXPECT_EQ(t.fake.log.lines, GetParam().logged);
    EXPECT_TRUE(request.released);
}

// Records are split at each @, and the whole reply is logged first. "a%b@" gives two pieces, the
// second empty, so it passes as two records; "a%b" has no @, gives one piece and gets the message
// instead. A third record is not logged.
INSTANTIATE_TEST_SUITE_P(
    Replies, Diagnostic,
    ::testing::Values(RecordCase{"a%b@c%d@", {"a%b@c%d@", "a%b", "c%d"}},
                      RecordCase{"1001%Demo%0100@1002%Other%0111@1003%Third%0122@",
                                 {"1001%Demo%0100@1002%Other%0111@1003%Third%0122@",
                                  "1001%Demo%0100", "1002%Other%0111"}},
                      RecordCase{"a%b@", {"a%b@", "a%b", ""}},
                      RecordCase{"a%b", {"a%b", "Student list with fewer than two records"}},
                      RecordCase{"", {"", "Student list with fewer than two records"}}));

TEST_F(ViewStudent, AFailedDiagnosticWritesTheErrorOnly) {
    t.click("getUser.getData");
    t.fake.http.last().failHttp(403);
    t.frames(2);
    EXPECT_EQ(t.fake.log.lines, Lines{"HTTP 403"});
}

TEST_F(ViewStudent, BackFromTheIdStepOpensTheStaffMenuAndFromAResultPageAFreshCopy) {
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StaffMenuScreen);

    t.openScreen(ViewStudentScreen);
    answer(check("315"), "OK");
    t.click("getUser.b2");
    EXPECT_FALSE(shown("ViewStudentScreen.Page1"));
    EXPECT_TRUE(shown("ViewStudentScreen.Page3"));
    answer(lookUp("getUser.getExam", 2), "StudentA%45");
    // From a result page, back loads this screen again rather than the menu: the id is editable
    // and the appended exam values are gone.
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), ViewStudentScreen);
    EXPECT_TRUE(shown("ViewStudentScreen.Page1"));
    EXPECT_TRUE(field("getUser.IDField").interactable);
    EXPECT_EQ(examLabels(), (Lines{kName, kMark, kMonth}));
}

TEST_F(ViewStudent, TheStaffIdIsTheSignedInOne) {
    // Changed after the screen opened, so the id must be read when a request is made. The negative
    // value is sent with its sign, as plain decimal text.
    t.app.user().id = -7;
    confirm("315");
    EXPECT_EQ(lookUp("getUser.getQuiz", 1).field("AdminID"), "-7");
    EXPECT_EQ(t.fake.http.to("ValidateID.php").back()->field("AdminID"), "-7");
}

} // namespace
} // namespace sabora
