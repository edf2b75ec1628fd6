/*
 * Tests the screen that stores one quiz or exam mark for a student: check the id, choose the kind,
 * pick a key, type the mark, send the update. Picking a key also sends a read of the mark it
 * holds, so a test must not assume that the last request is the update. The fixture's helpers walk
 * the steps and return recorded requests, which the tests answer or fail before stepping frames.
 * The cases cover what is refused before sending, the exact fields sent, and what stays typed
 * after each outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/Update_Grades.h"
#include "tests/staff/StaffTest.h"
#include "wire/AssessmentKey.h"

namespace sabora {
namespace {

using test::Fields;
using test::fieldsOf;
using test::RecordedRequest;
using Lines = std::vector<std::string>;

// Indices in the dropdown of kinds, where entry 0 stands for no kind.
constexpr int kQuizzes = 1, kExams = 2;

class Grades : public test::StaffScreen {
protected:
    Grades() : StaffScreen(GradesScreen) {}

    // Returns the check still unanswered, so a test can look at the overlay or choose a failure
    // before any frame runs.
    RecordedRequest& check(const std::string& typed) {
        t.type("Update_Grades.IDField", typed);
        t.click("Update_Grades.CallCheckID");
        return t.fake.http.last();
    }
    // The id confirmed, the kind chosen, a key picked and a mark typed.
    void reachKeyStep(const std::string& id, int kind, int key, const std::string& mark) {
        // The order follows the screen: the kind fills the list of keys and clears the key and the
        // mark, so the key has to come after the kind and the mark after both.
        answer(check(id), "OK");
        t.select("Update_Grades.Rows", kind);
        t.select("Update_Grades.ChooseExamOrQuiz", key);
        t.type("Update_Grades.GradeField", mark);
        // Removes what the id check logged, so that later comparisons see only the lines of the
        // request under test.
        t.fake.log.lines.clear();
    }
    // Returns the request sent by the click, or null if there was none. The count is taken just
    // before the click, so the read started by picking a key is not mistaken for an update.
    RecordedRequest* update() {
        const std::size_t before = t.fake.http.count();
        t.click("Update_Grades.CallUpdate");
        return t.fake.http.count() > before ? &t.fake.http.last() : nullptr;
    }
    // Refers to the list of the dropdown itself, so calling it after a change of kind gives the
    // new keys.
    const std::vector<std::string>& keys() {
        return dropdown("Update_Grades.ChooseExamOrQuiz").options;
    }
    // Which of the choice and key steps are shown, as "CG" letters.
    std::string steps() {
        // "C" means that the kind can be chosen, "CG" that the key and the mark are open too, and
        // an empty string that the screen is at the id step.
        return std::string(shown("Update_Grades.ChoicePanel") ? "C" : "") +
               (shown("Update_Grades.GradesPanel") ? "G" : "");
    }
};

TEST_F(Grades, OpensAtTheIdStepWithNothingSent) {
    EXPECT_TRUE(t.fake.http.to(".php").empty());
    EXPECT_EQ(steps(), "");
    EXPECT_FALSE(shown("Update_Grades.DonePanel"));
    EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
    EXPECT_FALSE(shown("Update_Grades.LoadingScreen"));
}

TEST_F(Grades, TheCheckSendsTheIdAsTypedWithTheStaffId) {
    RecordedRequest& request = check(" 00315");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/ValidateID.php");
    // The leading space and the zeros go out untouched. Only the update and the mark reads turn
    // the text into a number.
    EXPECT_EQ(fieldsOf(request), (Fields{{"ID", " 00315"}, {"AdminID", "9001"}}));
    EXPECT_TRUE(shown("Update_Grades.LoadingScreen"));
}

class GradeConfirming : public Grades, public ::testing::WithParamInterface<const char*> {};

// Only the kind choice may open here: the key step has to wait for a kind, hence "C" and not "CG".
TEST_P(GradeConfirming, AnyReplyButErrorOpensTheKindChoice) {
    answer(check("315"), GetParam());
    EXPECT_FALSE(shown("Update_Grades.LoadingScreen"));
    EXPECT_EQ(steps(), "C");
    EXPECT_EQ(t.fake.log.lines, Lines{GetParam()});
}

// All of these differ from the exact text ERROR, the last one only by its line ending, so each
// confirms the id.
INSTANTIATE_TEST_SUITE_P(Replies, GradeConfirming,
                         ::testing::Values("OK", "", "error", "ERROR ", "ERROR\r\n"));

TEST_F(Grades, AnUnknownIdHidesBothStepsAndShowsTheNoticeForOneSecond) {
    reachKeyStep("315", kExams, 2, "45");
    // Makes sure both steps are open, since their absence after the refusal would otherwise prove
    // nothing.
    ASSERT_EQ(steps(), "CG");
    answer(check("316"), "ERROR");
    EXPECT_EQ(steps(), "");
    EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
    EXPECT_EQ(text("Update_Grades.ERROR"), "ID Not found !");
    t.frames(test::kFramesOf1s - 1);
    EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
    t.frames(1);
    EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
    EXPECT_EQ(t.screen(), GradesScreen);
    // Unlike the screen that edits a record, this one does not reload after the notice: the new id
    // and the old mark are both still there.
    EXPECT_EQ(field("Update_Grades.IDField").text, "316");
    EXPECT_EQ(field("Update_Grades.GradeField").text, "45");
}

TEST_F(Grades, ALostCheckConfirmsNothingAndSaysWhy) {
    for (const test::IdCheckFailure& c : test::idCheckFailures()) {
        SCOPED_TRACE(c.logged);
        t.fake.log.lines.clear();
        RecordedRequest& request = check("0315");
        // Status 0 stands for a connection that failed without an answer; the other values are
        // sent as HTTP failures.
        c.status == 0 ? request.failTransport(c.logged) : request.failHttp(c.status);
        t.frames(2);
        EXPECT_EQ(steps(), "");
        EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
        EXPECT_EQ(text("Update_Grades.ERROR"), c.notice);
        EXPECT_EQ(t.fake.log.lines, Lines{c.logged});
        t.frames(test::kFramesOf1s);
        EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
        EXPECT_EQ(field("Update_Grades.IDField").text, "0315");
    }
    // The notices share one label, so an unknown id after a failed check must bring its own text
    // back.
    answer(check("315"), "ERROR");
    EXPECT_EQ(text("Update_Grades.ERROR"), "ID Not found !");
}

struct KindCase {
    int index;
    bool gradesShown;
    // Coming from the exam list, 10 means the list was left alone or filled with the exams again,
    // and 40 that it was replaced by the quizzes.
    std::size_t keys; // options of ChooseExamOrQuiz afterwards, coming from the exam list
};

class GradeKinds : public Grades, public ::testing::WithParamInterface<KindCase> {};

TEST_P(GradeKinds, ActOnTheSelectedIndex) {
    answer(check("315"), "OK");
    t.select("Update_Grades.Rows", kExams);
    // Without the exam list in place first, the expected sizes would not show whether the second
    // selection touched it.
    ASSERT_EQ(keys(), AssessmentKey::examKeys());
    t.select("Update_Grades.Rows", GetParam().index);
    EXPECT_EQ(shown("Update_Grades.GradesPanel"), GetParam().gradesShown);
    EXPECT_EQ(keys().size(), GetParam().keys);
}

// Index 0 hides the key step but keeps the list. The indices 3 and -1 belong to no kind and must
// leave both as they are.
INSTANTIATE_TEST_SUITE_P(Indices, GradeKinds,
                         ::testing::Values(KindCase{0, false, 10}, KindCase{kQuizzes, true, 40},
                                           KindCase{kExams, true, 10}, KindCase{3, true, 10},
                                           KindCase{-1, true, 10}));

TEST_F(Grades, KeyListsReplaceEachOtherAndTheSameKindKeepsItsKey) {
    answer(check("315"), "OK");
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(keys(), AssessmentKey::quizKeys());
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(keys(), AssessmentKey::quizKeys()) << "never duplicated";
    // The quiz keys come in groups of four, counted from 0: 5 is one full group and one more,
    // which gives Quiz2_2.
    t.select("Update_Grades.ChooseExamOrQuiz", 5);
    // Selecting the kind that is already chosen must not fill the list again, as that would lose
    // the picked key.
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(dropdown("Update_Grades.ChooseExamOrQuiz").selected_text(), "Quiz2_2");
    t.select("Update_Grades.Rows", kExams);
    EXPECT_EQ(keys(), AssessmentKey::examKeys());
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(keys(), AssessmentKey::quizKeys());
}

// A quiz's list position and mark mean nothing for the exams: switching the kind picks no key
// and empties the mark, so one tap cannot save a quiz mark under an exam key.
TEST_F(Grades, SwitchingTheKindPicksNoKeyAndEmptiesTheMark) {
    answer(check("315"), "OK");
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(dropdown("Update_Grades.ChooseExamOrQuiz").selected_text(), "") << "none yet";
    t.select("Update_Grades.ChooseExamOrQuiz", 2);
    t.type("Update_Grades.GradeField", "7");
    t.select("Update_Grades.Rows", kExams);
    EXPECT_EQ(dropdown("Update_Grades.ChooseExamOrQuiz").selected_text(), "");
    EXPECT_EQ(field("Update_Grades.GradeField").text, "");
    // The mark is typed again so that the missing key is the only thing left that can stop the
    // update.
    t.type("Update_Grades.GradeField", "7");
    const std::size_t before = t.fake.http.count();
    EXPECT_EQ(update(), nullptr);
    EXPECT_EQ(t.fake.http.count(), before);
    EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
    EXPECT_EQ(text("Update_Grades.ERROR"), Update_Grades::kNoKey);
    // Lets the notice about the missing key run out before the key is picked.
    t.frames(test::kFramesOf1s);
    t.select("Update_Grades.ChooseExamOrQuiz", 2);
    RecordedRequest* request = update();
    ASSERT_TRUE(request);
    // Position 2 means Monthly_Exam_3 in this list, though the same position was a quiz a moment
    // ago.
    EXPECT_EQ(request->field("UPDATEx"), "Monthly_Exam_3");
}

// The kind, the key position, the id and the mark as entered, followed by the complete list of
// fields expected in the request.
struct UpdateCase {
    int kind;
    int key;
    const char* id;
    const char* mark;
    Fields sent;
};

class GradeUpdating : public Grades, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(GradeUpdating, SendsTheMarkUnderTheKeyNamedTwice) {
    const UpdateCase c = GetParam();
    reachKeyStep(c.id, c.kind, c.key, c.mark);
    RecordedRequest* request = update();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->address, t.app.settings().ServerBaseAddress() + "/Update_Student.php");
    // Compares names, values and order together. The id goes out as a number, so 00315 becomes 315
    // and +7 becomes 7, while the mark is sent exactly as typed.
    EXPECT_EQ(fieldsOf(*request), c.sent);
    EXPECT_TRUE(shown("Update_Grades.LoadingScreen"));
}

// The three forms cover an exam, the last quiz with an empty mark, and the first quiz with a mark
// of Arabic-Indic digits. Position 39 is nine full groups of four and three more, hence Quiz10_4.
// The bytes of the last mark spell 9.5 with an Arabic decimal separator, and its outer spaces are
// sent too.
INSTANTIATE_TEST_SUITE_P(Forms, GradeUpdating,
                         ::testing::Values(UpdateCase{kExams,
                                                      2,
                                                      "00315",
                                                      "45",
                                                      {{"NewValue", "45"},
                                                       {"UPDATEx", "Monthly_Exam_3"},
                                                       {"Monthly_Exam_3", "Monthly_Exam_3"},
                                                       {"AdminID", "9001"},
                                                       {"ID", "315"}}},
                                           UpdateCase{kQuizzes,
                                                      39,
                                                      " -315 ",
                                                      "",
                                                      {{"NewValue", ""},
                                                       {"UPDATEx", "Quiz10_4"},
                                                       {"Quiz10_4", "Quiz10_4"},
                                                       {"AdminID", "9001"},
                                                       {"ID", "-315"}}},
                                           UpdateCase{kQuizzes,
                                                      0,
                                                      "+7",
                                                      " \xD9\xA9\xD9\xAB\xD9\xA5 ",
                                                      {{"NewValue", " \xD9\xA9\xD9\xAB\xD9\xA5 "},
                                                       {"UPDATEx", "Quiz1_1"},
                                                       {"Quiz1_1", "Quiz1_1"},
                                                       {"AdminID", "9001"},
                                                       {"ID", "7"}}}));

class GradeNotAMark : public Grades, public ::testing::WithParamInterface<const char*> {};

TEST_P(GradeNotAMark, SendsNothingAndSaysWhatAMarkIs) {
    reachKeyStep("315", kQuizzes, 4, GetParam());
    // Counts only updates, because picking the key has already sent a read to another address.
    const std::size_t before = t.fake.http.to("Update_Student.php").size();
    EXPECT_EQ(update(), nullptr);
    EXPECT_EQ(t.fake.http.to("Update_Student.php").size(), before);
    EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
    EXPECT_EQ(text("Update_Grades.ERROR"), Update_Grades::kNotAMark);
    EXPECT_EQ(steps(), "CG");
    EXPECT_EQ(field("Update_Grades.GradeField").text, GetParam()) << "kept to correct";
    t.frames(test::kFramesOf1s);
    EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
}

// Letters, values too large or below zero, and forms that merely contain numbers. A mark has to be
// one plain number, so neither an exponent nor a fraction is accepted.
INSTANTIATE_TEST_SUITE_P(Texts, GradeNotAMark,
                         ::testing::Values("abc", "150", "-1", "9.5 of 10", "1e2", "17/20"));

// The mark under the key picked shows before it is overwritten, read as screen 7 reads it.
TEST_F(Grades, PickingAKeyShowsTheMarkItHoldsNow) {
    answer(check("00315"), "OK");
    t.select("Update_Grades.Rows", kExams);
    t.select("Update_Grades.ChooseExamOrQuiz", 2);
    // Nothing was clicked: picking the key is what sent this request.
    RecordedRequest& exam = t.fake.http.last();
    EXPECT_EQ(exam.address, t.app.settings().ServerBaseAddress() + "/Get_Exam.php");
    // The read uses the id as a number, 315 for the typed 00315, just as the update does.
    EXPECT_EQ(fieldsOf(exam),
              (Fields{{"ID", "315"}, {"AdminID", "9001"}, {"ExamNum", "Monthly_Exam_3"}}));
    EXPECT_FALSE(shown("Update_Grades.LoadingScreen")) << "typing goes on meanwhile";
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "Current mark: reading...");
    // The mark is the part after the percent sign, so the label shows 41 and leaves the name out.
    answer(exam, "Mona%41");
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "Current mark: 41");

    // The mark shown belonged to an exam key, so changing the kind has to clear the label.
    t.select("Update_Grades.Rows", kQuizzes);
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "");
    t.select("Update_Grades.ChooseExamOrQuiz", 39);
    RecordedRequest& quiz = t.fake.http.last();
    EXPECT_EQ(quiz.address, t.app.settings().ServerBaseAddress() + "/Get_Quiz.php");
    EXPECT_EQ(quiz.field("QuizNum"), "Quiz10_4");
    // Nothing follows the percent sign: the student was found but has no mark under this key,
    // which is not reported as a failure.
    answer(quiz, "Mona%");
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "Current mark: none yet");

    // Only the key picked last shows its mark; a failed read says so.
    t.select("Update_Grades.ChooseExamOrQuiz", 0);
    RecordedRequest& first = t.fake.http.last();
    t.select("Update_Grades.ChooseExamOrQuiz", 1);
    RecordedRequest& second = t.fake.http.last();
    // The replies arrive in the opposite order. The late 3 belongs to the key picked first and
    // must not replace the 9 of the key now selected.
    answer(second, "Mona%9");
    answer(first, "Mona%3");
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "Current mark: 9");
    t.select("Update_Grades.ChooseExamOrQuiz", 2);
    t.fake.http.last().failHttp(404);
    t.frames(2);
    EXPECT_EQ(text("Update_Grades.CurrentMark"), "Current mark: could not be read");
}

TEST_F(Grades, TheIdIsReadAtTheUpdateWithoutANewCheck) {
    reachKeyStep("315", kExams, 0, "45");
    // The check was made for 315, but the update takes whatever the field holds at the click and
    // sends no second check.
    t.type("Update_Grades.IDField", "316");
    RecordedRequest* request = update();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("ID"), "316");
    EXPECT_EQ(t.fake.http.to("ValidateID.php").size(), 1u);
}

TEST_F(Grades, DoneShowsForOneSecondAndKeepsWhatWasTyped) {
    reachKeyStep("315", kExams, 2, "45");
    answer(*update(), "Saved.");
    EXPECT_TRUE(shown("Update_Grades.DonePanel"));
    // The done panel takes the place of both steps, so no second mark can be typed while it shows.
    EXPECT_EQ(steps(), "");
    EXPECT_EQ(t.fake.log.lines, Lines{"Saved."});
    t.frames(test::kFramesOf1s - 1);
    EXPECT_TRUE(shown("Update_Grades.DonePanel"));
    // This is the 60th frame since the panel came up. Only the panel goes: the screen is not
    // reloaded, so the id and the mark stay.
    t.frames(1);
    EXPECT_FALSE(shown("Update_Grades.DonePanel"));
    EXPECT_EQ(t.screen(), GradesScreen);
    EXPECT_EQ(field("Update_Grades.IDField").text, "315");
    EXPECT_EQ(field("Update_Grades.GradeField").text, "45");
    // A second check of the same id comes back to the kind and key chosen before.
    answer(check("315"), "OK");
    EXPECT_EQ(steps(), "CG");
    EXPECT_EQ(dropdown("Update_Grades.ChooseExamOrQuiz").selected_text(), "Monthly_Exam_3");
}

class GradeRefusedReply : public Grades, public ::testing::WithParamInterface<const char*> {};

TEST_P(GradeRefusedReply, StillCountsAsDoneWhenTheServerAnswered) {
    reachKeyStep("315", kQuizzes, 0, "12");
    // Even ERROR counts as done here, although the same text refuses an id in the check. Only a
    // failed request leads to the error panel.
    answer(*update(), GetParam());
    EXPECT_TRUE(shown("Update_Grades.DonePanel"));
    EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
}

INSTANTIATE_TEST_SUITE_P(Replies, GradeRefusedReply, ::testing::Values("", "ERROR", "Not saved"));

TEST_F(Grades, AnUpdateThatStoredNothingSaysWhyAndKeepsTheKeyStep) {
    for (const test::NotSavedCase& c : test::notSavedCases()) {
        SCOPED_TRACE(c.what);
        // Walks all the steps again in each round, which also clears the line logged by the
        // failure before.
        reachKeyStep("315", kExams, 4, "38");
        RecordedRequest* request = update();
        ASSERT_TRUE(request);
        c.fail(*request);
        t.frames(2);
        EXPECT_FALSE(shown("Update_Grades.DonePanel"));
        EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
        EXPECT_EQ(text("Update_Grades.ERROR"), c.notice);
        EXPECT_EQ(t.fake.log.lines, Lines{c.logged});
        // The steps are open while the notice shows and after it, so the same mark can be sent
        // again without checking the id anew.
        EXPECT_EQ(steps(), "CG");
        t.frames(test::kFramesOf1s);
        EXPECT_FALSE(shown("Update_Grades.ErrorPanel"));
        EXPECT_EQ(steps(), "CG");
        EXPECT_EQ(field("Update_Grades.GradeField").text, "38");
        EXPECT_EQ(dropdown("Update_Grades.ChooseExamOrQuiz").selected_text(), "Monthly_Exam_5");
    }
}

class GradeBadId : public Grades, public ::testing::WithParamInterface<const char*> {};

TEST_P(GradeBadId, SendsNothingAndSaysTheIdIsNotANumber) {
    reachKeyStep("315", kExams, 2, "45");
    // Replaced only after a good id was confirmed, so it is the update's own reading of the field
    // that has to refuse.
    t.type("Update_Grades.IDField", GetParam());
    EXPECT_EQ(update(), nullptr);
    EXPECT_TRUE(shown("Update_Grades.ErrorPanel"));
    EXPECT_EQ(text("Update_Grades.ERROR"), Update_Grades::kIdNotANumber);
    EXPECT_EQ(steps(), "CG");
    // No request was sent, so nothing would ever take the overlay away again.
    EXPECT_FALSE(shown("Update_Grades.LoadingScreen"));
}

// The two long numbers lie one step outside the 32-bit signed range, at either end. Spaces around
// an id are accepted, but the one inside "31 5" is not.
INSTANTIATE_TEST_SUITE_P(Texts, GradeBadId,
                         ::testing::Values("", "abc", "31 5", "2147483648", "-2147483649"));

TEST_F(Grades, ChangeIdReturnsToTheIdStepKeepingTheText) {
    reachKeyStep("315", kQuizzes, 3, "12");
    t.click("Update_Grades.ChangeID");
    EXPECT_EQ(steps(), "");
    // The old id stays in the field to be corrected instead of typed anew.
    EXPECT_EQ(field("Update_Grades.IDField").text, "315");
}

TEST_F(Grades, NoReplyCrashesTheScreen) {
    // Each text is given at all three points where the screen reads a reply: the id check, the
    // current mark and the update.
    for (const std::string& reply : test::hostileReplies()) {
        answer(check("315"), reply);
        t.select("Update_Grades.Rows", kQuizzes);
        t.select("Update_Grades.ChooseExamOrQuiz", 3);
        answer(t.fake.http.last(), reply); // the current mark
        t.type("Update_Grades.GradeField", "12");
        answer(*update(), reply);
        // Waits for the done notice to end, so that the next id check starts on a screen without a
        // panel.
        t.frames(test::kFramesOf1s);
    }
    EXPECT_EQ(t.screen(), GradesScreen);
    EXPECT_FALSE(shown("Update_Grades.LoadingScreen"));
}

TEST_F(Grades, BackOpensTheStaffMenuAndEndsTheNotice) {
    reachKeyStep("315", kQuizzes, 3, "12");
    // The reply is ready, but no frame has read it when back is clicked. The frames that follow
    // must neither show the notice nor leave the menu.
    update()->reply("Saved.");
    t.click("back");
    t.frames(test::kFramesOf1s + 2);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

} // namespace
} // namespace sabora
