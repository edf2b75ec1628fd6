/*
 * Tests the enrolment form from typed text to posted request to the panel that reports the
 * outcome. The fixture signs a staff member in and opens the screen, and its helper fills the form
 * and clicks submit. A test then answers or fails the recorded request and steps frames, because
 * replies are read and notices run out only as frames pass. The cases fix which input may be sent,
 * how long each panel stays, and what survives success, failure and leaving.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/Registration.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;

// One second at 60 frames a second. A notice is checked after one frame less and again after the
// last one, so a timer off by a single frame fails.
constexpr int kFramesOf1s = 60;

class Enrolment : public ::testing::Test {
protected:
    // The user is filled in before the screen opens, and with more than the id, so that the tests
    // can tell whether the context outlives an enrolment.
    void SetUp() override {
        t.app.user() = {.id = 905,
                        .Name = "Staff",
                        .state = "a",
                        .Phone_Number = "0100",
                        .Center = "Giza",
                        .ChoosenTeacherName = "Mr_Samir"};
        t.openScreen(AddStudentScreen);
    }
    // Fills the four fields and clicks submit; the defaults form an entry that is sent. The result
    // is the last request recorded, so it belongs to this click only if the form accepted the
    // entry. No frame has run since the click, which leaves the caller free to choose the reply.
    RecordedRequest& enrol(const std::string& name = "Omar Ali",
                           const std::string& phone = "01001234567", const std::string& quiz = "18",
                           const std::string& centre = "Dokki") {
        t.type("Registration.NameField", name);
        t.type("Registration.PhoneNumberField", phone);
        t.type("Registration.Quiz", quiz);
        t.type("Registration.Center", centre);
        // The button is switched on by the frame that sees the phone number, so without this step
        // the click would meet the state left by the earlier text.
        t.frames(1);
        t.click("Registration.submitbutton");
        return t.fake.http.last();
    }
    bool shown(const char* panel) { return t.widget<Panel>(panel).shown(); }

    TestApp t;
};

struct PhoneCase {
    const char* phone;
    bool enabled;
};

class PhoneLength : public ::testing::TestWithParam<PhoneCase> {};

// Only the number of characters counts, not what they are: eight letters or eight spaces enable
// the button, while nine or ten digits do not.
TEST_P(PhoneLength, EnablesSubmitForExactlyEightOrElevenCharacters) {
    TestApp t;
    t.openScreen(AddStudentScreen);
    t.type("Registration.PhoneNumberField", GetParam().phone);
    t.frames(1);
    EXPECT_EQ(t.widget<Button>("Registration.submitbutton").interactable, GetParam().enabled);
}

// The lengths 7, 8, 9 and 10, 11, 12 stand on both sides of each accepted length, so a range check
// in place of the two exact values would fail.
INSTANTIATE_TEST_SUITE_P(Lengths, PhoneLength,
                         ::testing::Values(PhoneCase{"", false}, PhoneCase{"1234567", false},
                                           PhoneCase{"12345678", true},
                                           PhoneCase{"123456789", false},
                                           PhoneCase{"1234567890", false},
                                           PhoneCase{"01234567890", true},
                                           PhoneCase{"012345678901", false},
                                           PhoneCase{"abcdefgh", true}, PhoneCase{"        ", true},
                                           // Eight Arabic-Indic digits: 16 bytes, 8 characters.
                                           PhoneCase{"٠١٢٣٤٥٦٧", true}));

TEST_F(Enrolment, TheSubmitButtonFollowsThePhoneFieldEveryFrame) {
    EXPECT_FALSE(t.widget<Button>("Registration.submitbutton").interactable);
    t.type("Registration.PhoneNumberField", "12345678");
    t.frames(1);
    EXPECT_TRUE(t.widget<Button>("Registration.submitbutton").interactable);
    // Writes the text straight into the widget instead of typing it. The button must still follow,
    // which shows that the length is read each frame and not only on an edit.
    t.widget<TextField>("Registration.PhoneNumberField").text = "123";
    t.frames(1);
    EXPECT_FALSE(t.widget<Button>("Registration.submitbutton").interactable);
}

TEST_F(Enrolment, PostsTheFourValuesThenTheStaffIdUnderTheOverlay) {
    RecordedRequest& request = enrol("Omar Ali", "01001234567", "18", "Dokki");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Add_Student.php");
    // The order is compared as well as the names. It is an ASSERT because the value checks below
    // make sense only with these fields present.
    ASSERT_EQ(request.fieldNames(),
              (std::vector<std::string>{"Name", "Phone_Number", "Quiz", "Center", "AdminID"}));
    EXPECT_EQ(request.field("Name"), "Omar Ali");
    EXPECT_EQ(request.field("Phone_Number"), "01001234567");
    EXPECT_EQ(request.field("Quiz"), "18");
    EXPECT_EQ(request.field("Center"), "Dokki");
    EXPECT_EQ(request.field("AdminID"), "905");
    // No reply has been given yet, so the overlay must still cover the form.
    EXPECT_TRUE(shown("Registration.LoadingScreen"));
}

// Eight characters in the phone field are enough to submit. The empty values are still sent as
// fields, giving four plus AdminID, and an empty quiz is accepted where a text such as "abc" is
// refused.
TEST_F(Enrolment, EmptyFieldsOtherThanThePhoneGoOutEmpty) {
    RecordedRequest& request = enrol("", "12345678", "", "");
    EXPECT_EQ(request.fields.size(), 5u);
    EXPECT_EQ(request.field("Name"), "");
    EXPECT_EQ(request.field("Quiz"), "");
    EXPECT_EQ(request.field("Center"), "");
}

TEST_F(Enrolment, AnyReplyShowsDoneForOneSecondThenOpensLoginWithTheContextKept) {
    // An id, an error word, nothing at all and a very long run of separators: the content of the
    // reply must not change the path to the login screen.
    for (const std::string& reply :
         {std::string("1042"), std::string("ERROR"), std::string(), std::string(300000, '%')}) {
        // The round before ended on the login screen, so the form has to be opened again.
        t.openScreen(AddStudentScreen);
        enrol().reply(reply);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_FALSE(shown("Registration.LoadingScreen"));
        EXPECT_TRUE(shown("Registration.DonePanel"));
        // The panel came up in the frame that read the reply. After 59 more the form is still
        // open, and the 60th moves on to login.
        t.frames(kFramesOf1s - 1);
        EXPECT_EQ(t.screen(), AddStudentScreen);
        t.frames(1);
        EXPECT_EQ(t.screen(), LoginScreen);
        EXPECT_EQ(t.app.user().id, 905);
        EXPECT_EQ(t.app.user().state, "a");
        EXPECT_EQ(t.app.user().ChoosenTeacherName, "Mr_Samir");
    }
    // Checked after all four rounds: not even "ERROR" is logged as a failure here.
    EXPECT_TRUE(t.fake.log.lines.empty());
}

// Staff tell the new student their id: the done panel shows the one the server gave.
TEST_F(Enrolment, TheDonePanelShowsTheNewStudentsId) {
    struct Case {
        std::string reply;
        std::string shown;
    };
    // Only a reply that is a number as a whole gives an id. "12x" begins with digits and still
    // leaves the label empty, so no part of a reply is shown as an id.
    const Case cases[] = {{"1042", "Student id: 1042"}, {"ERROR", ""}, {"", ""}, {"12x", ""}};
    for (const Case& c : cases) {
        t.openScreen(AddStudentScreen);
        enrol().reply(c.reply);
        t.frames(2);
        ASSERT_TRUE(shown("Registration.DonePanel")) << c.reply;
        EXPECT_EQ(t.widget<Label>("Registration.StudentId").text, c.shown) << c.reply;
        // The label stays visible even when its text is empty; the text alone tells the cases
        // apart.
        EXPECT_TRUE(t.widget<Label>("Registration.StudentId").visible()) << c.reply;
    }
}

TEST_F(Enrolment, AQuizEntryThatIsNoMarkSendsNothingAndSaysSo) {
    // Kept from before the first refusal, because the quiz notice and the connection notice share
    // this label.
    const std::string connection = t.widget<Label>("Registration.ErrorPanel.Text").text;
    for (const char* quiz : {"abc", "150", "-3"}) {
        const std::size_t before = t.fake.http.to("Add_Student.php").size();
        enrol("Omar Ali", "01001234567", quiz);
        // The error panel is up straight after the click, with no frames to wait, because the
        // entry is refused before a request exists.
        EXPECT_EQ(t.fake.http.to("Add_Student.php").size(), before) << quiz;
        EXPECT_TRUE(shown("Registration.ErrorPanel")) << quiz;
        EXPECT_EQ(t.widget<Label>("Registration.ErrorPanel.Text").text,
                  Registration::kQuizNotAMark);
        t.frames(kFramesOf1s);
        EXPECT_FALSE(shown("Registration.ErrorPanel"));
    }
    // A lost connection afterwards says what it always said.
    enrol("Omar Ali", "01001234567", "\xD9\xA9").failTransport();
    t.frames(2);
    EXPECT_EQ(t.fake.http.last().field("Quiz"), "\xD9\xA9") << "sent as typed";
    EXPECT_EQ(t.widget<Label>("Registration.ErrorPanel.Text").text, connection);
}

TEST_F(Enrolment, ALostRequestShowsTheErrorForOneSecondAndKeepsTheForm) {
    // Once without an answer and once with a refusal status: the screen behaves the same, and only
    // the logged line differs.
    for (bool transport : {true, false}) {
        t.fake.log.lines.clear();
        RecordedRequest& request = enrol();
        transport ? request.failTransport("Couldn't connect to server") : request.failHttp(403);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_FALSE(shown("Registration.LoadingScreen"));
        EXPECT_TRUE(shown("Registration.ErrorPanel"));
        EXPECT_FALSE(shown("Registration.DonePanel"));
        t.frames(kFramesOf1s - 1);
        EXPECT_TRUE(shown("Registration.ErrorPanel"));
        t.frames(1);
        EXPECT_FALSE(shown("Registration.ErrorPanel"));
        // Three more seconds show that no move to the login screen is still waiting, as there
        // would be after a success.
        t.frames(3 * kFramesOf1s);
        EXPECT_EQ(t.screen(), AddStudentScreen);
        EXPECT_EQ(t.fake.log.lines,
                  std::vector<std::string>{transport ? "Couldn't connect to server" : "HTTP 403"});
        EXPECT_EQ(t.widget<TextField>("Registration.NameField").text, "Omar Ali");
        EXPECT_EQ(t.widget<TextField>("Registration.PhoneNumberField").text, "01001234567");
        EXPECT_EQ(t.widget<TextField>("Registration.Quiz").text, "18");
        EXPECT_EQ(t.widget<TextField>("Registration.Center").text, "Dokki");
        // The phone number was kept with its 11 characters, so the same form can be sent again at
        // once.
        EXPECT_TRUE(t.widget<Button>("Registration.submitbutton").interactable);
    }
}

// The second click comes before the first request has an answer. Neither the overlay nor the
// running request holds it back, so two requests are recorded.
TEST_F(Enrolment, EveryClickSendsAnotherEnrolment) {
    enrol();
    t.click("Registration.submitbutton");
    EXPECT_EQ(t.fake.http.to("Add_Student.php").size(), 2u);
}

TEST_F(Enrolment, BackOpensTheStaffMenuAndEndsARunningEnrolment) {
    RecordedRequest& request = enrol();
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
    // Leaving the screen must let go of the request that is still running, so that its reply
    // cannot act on a screen that is gone.
    EXPECT_TRUE(request.released);
}

} // namespace
} // namespace sabora
