/*
 * Drives the student home screen inside a TestApp and checks the requests it sends, the panels it
 * shows and what it does with each kind of reply. A test clicks a handler by its name, takes the
 * request that the fake connection recorded, settles it and runs frames. The order matters,
 * because the screen's waiting work goes on only while frames run, so expectations come after
 * them. Tables of replies feed the parameterised suites, which share the fixture's helpers. The
 * tests at the end script the push host as well and follow the notification button from tap to
 * saved subscription.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "screens/student/ManageStudentAccount.h"
#include "tests/support/TestApp.h"
#include "wire/Catalogue.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Options = std::vector<std::string>;

// Two seconds at 60 frames a second. Waits are counted in frames, so the tests do not depend on
// real time.
constexpr int kFramesOf2s = 120;
constexpr const char* kConnectionFailed = "Connection failed, please try again.";
constexpr const char* kNoTeachers = "You are not registered with any teachers yet!";

// Flattens the fields to pairs in the order they were sent, so one comparison covers names,
// values, order and the absence of extra fields.
Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

// How a reply arrives: an answer, a lost connection, or an error status with a body.
struct Outcome {
    enum Kind { Answer, Lost, Status } kind = Answer;
    std::string body;

    // Settles a recorded request in one of three ways. The screen does not react here yet; the
    // caller has to run frames afterwards.
    void apply(RecordedRequest& request) const {
        switch (kind) {
        case Answer:
            request.reply(body);
            break;
        case Lost:
            // ALostConnectionIsLoggedAndTheChosenTeacherKept looks for this same text in the log,
            // so the two must change together.
            request.failTransport("Couldn't connect to server");
            break;
        case Status:
            // The body is put in place before the failure is reported. That lets a case send a
            // perfectly readable answer under status 500 and check that it is not taken for one.
            request.body = body;
            request.failHttp(500);
            break;
        }
    }
};

Outcome answer(std::string body) {
    return {Outcome::Answer, std::move(body)};
}
Outcome lost() {
    return {Outcome::Lost, {}};
}
Outcome status(std::string body) {
    return {Outcome::Status, std::move(body)};
}

class StudentHome : public ::testing::Test {
protected:
    // The id is set before the screen opens, since the label "Your ID: 1234" is expected right
    // after opening, without a further frame.
    void SetUp() override {
        t.app.user().id = 1234;
        t.openScreen(StudentHomeScreen);
    }

    static std::string named(const char* field) {
        return std::string("ManageStudentAccount.") + field;
    }
    bool shown(const char* field) { return t.widget<Widget>(named(field)).shown(); }
    Dropdown& dropdown(const char* field) { return t.widget<Dropdown>(named(field)); }
    const std::string& message() { return t.widget<Label>(named("ErrorText")).text; }
    // The handler's name may carry its argument, as in "SwitchPanels(oloom)"; the whole text is
    // part of the name looked up.
    void click(const char* handler) { t.click(named(handler)); }

    // Sends the request that `handler` starts, lets `outcome` arrive and the task resume.
    RecordedRequest& exchange(const char* handler, const Outcome& outcome) {
        // Counted before the click, because last() would otherwise hand back an older request if
        // the handler sent nothing. The check is an EXPECT since ASSERT macros need a function
        // returning void, and this one returns the request.
        const std::size_t before = t.fake.http.count();
        click(handler);
        EXPECT_EQ(t.fake.http.count(), before + 1) << handler << " sent no request";
        RecordedRequest& request = t.fake.http.last();
        // The loading screen has to be up while the reply is outstanding, so this is checked
        // before the outcome is applied.
        EXPECT_TRUE(shown("LoadingScreen"));
        outcome.apply(request);
        t.frames(2); // sent between frames: it is read in the second

        EXPECT_FALSE(shown("LoadingScreen"));
        return request;
    }

    // Frames until the message panel hides, at most `limit`; -1 when it stays.
    int framesUntilMessageHides(int limit = kFramesOf2s + 10) {
        for (int n = 1; n <= limit; ++n) {
            t.frames(1);
            if (t.screen() != StudentHomeScreen || !shown("ErrorPanel"))
                return n;
        }
        return -1;
    }

    // The subject panel with Physics of the sciences branch picked and its teachers listed.
    void reachCode(const std::string& teachers = "Teacher_Alpha$Omar_Hassan") {
        click("AddTeacher");
        click("SwitchPanels(oloom)");
        t.select(named("oloom"), 3); // Physics
        exchange("Fill_Our_Teachers", answer(teachers));
    }

    // Marks this copy of the screen, to tell it from a fresh one.
    void markCopy() { t.type(named("EnteredCode"), " demo1 "); }
    // Tells something only after markCopy(), as an unmarked field is empty in an old copy too.
    // Text still in the field means that the screen was not built again.
    bool freshCopy() { return t.widget<TextField>(named("EnteredCode")).text.empty(); }

    TestApp t;
};

// Uses its own app and not the fixture, whose SetUp has already opened the screen before a test
// body could set the name.
TEST(StudentHomeName, TheHomeNamesTheSignedInStudent) {
    TestApp t;
    t.app.user().Name = "Mona Adel";
    t.openScreen(StudentHomeScreen);
    EXPECT_EQ(t.widget<Label>("ManageStudentAccount.StudentName").text, "Student: Mona Adel");
    EXPECT_TRUE(t.widget<Label>("ManageStudentAccount.StudentName").shown());
}

TEST_F(StudentHome, OpensOnTheFirstChoiceWithTheIdAndArabicShaped) {
    EXPECT_EQ(t.widget<Label>(named("IDTEXT")).text, "Your ID: 1234");
    EXPECT_TRUE(shown("ChoicePanel"));
    EXPECT_TRUE(shown("BranchesPanel"));
    for (const char* hidden : {"AddTeacherPanel", "SubjPanel", "ChooseExisistingPanel",
                               "ChooseOperationPanel", "ErrorPanel", "LoadingScreen"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    for (const char* caption :
         {"StudentHomeScreen.Greeting", "StudentHomeScreen.AddHeading",
          "StudentHomeScreen.ExistingHeading", "StudentHomeScreen.OperationsHeading"})
        EXPECT_TRUE(t.widget<Label>(caption).text.starts_with("shaped[h](")) << caption;
    // Filtering by ".php" limits the check to the server's scripts, whatever else the app may have
    // requested while opening.
    EXPECT_TRUE(t.fake.http.to(".php").empty()) << "opening asks the server nothing";
}

// Names the instances of a table after its rows.
template <class Row> std::string caseName(const ::testing::TestParamInfo<Row>& row) {
    // The test framework accepts only letters, digits and underscores here and needs the names to
    // be unique within a suite, so the rows' names must keep to that.
    return row.param.name;
}

// --- The linked teachers: "GetTeachers.php" ---

TEST_F(StudentHome, LinkedTeachersAreAskedAboutEveryCandidateInOrder) {
    RecordedRequest& request = exchange("ConfirmChoosingTeacher", answer(""));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/GetTeachers.php");
    // The candidates go as the layout holds them, spaces and all.
    Fields expected{{"ID", "1234"}};
    // The expected fields are T_List0, T_List1 and so on in catalogue order, with the count after
    // the last name. Adding a teacher to the catalogue changes both without an edit here.
    for (std::size_t k = 0; k < catalogue::kTeachers.size(); ++k)
        expected.emplace_back("T_List" + std::to_string(k),
                              std::string(catalogue::kTeachers[k].displayName));
    expected.emplace_back("NumOfTeachers", std::to_string(catalogue::kTeachers.size()));
    EXPECT_EQ(fieldsOf(request), expected);
}

// Replaces the dropdown's options to show that the request is built from them and not from the
// catalogue. An empty option still takes a field and is counted, so three options with the last
// one empty give NumOfTeachers 3; no options give just the ID and a count of 0.
TEST_F(StudentHome, TheCandidateFieldsFollowTheDropdownsOptions) {
    struct Case {
        Options candidates;
        Fields fields;
    };
    const Case cases[] = {
        {{"A One", "B_Two", ""},
         {{"ID", "1234"},
          {"T_List0", "A One"},
          {"T_List1", "B_Two"},
          {"T_List2", ""},
          {"NumOfTeachers", "3"}}},
        {{}, {{"ID", "1234"}, {"NumOfTeachers", "0"}}},
    };
    for (const Case& c : cases) {
        dropdown("ChoosenTeacher_ADD").options = c.candidates;
        EXPECT_EQ(fieldsOf(exchange("ConfirmChoosingTeacher", answer(""))), c.fields);
        // The empty answer raises the "no teachers" message for two seconds. Waiting it out keeps
        // one case's message from running into the next case.
        t.frames(kFramesOf2s);
    }
}

// An empty `listed` is what selects the branch of the test that expects a message, so `message`
// may be null only in rows that list names.
struct LinkedCase {
    const char* name;
    Outcome outcome;
    Options listed;      // options of the linked teachers' dropdown; empty: stays on the choice
    const char* message; // shown instead, for two seconds
};

class LinkedTeachersReply : public StudentHome, public ::testing::WithParamInterface<LinkedCase> {};

TEST_P(LinkedTeachersReply, ListsTheNamesOrSaysWhy) {
    const LinkedCase& c = GetParam();
    exchange("ConfirmChoosingTeacher", c.outcome);
    EXPECT_EQ(dropdown("ChoosenTeacher_Choose").options, c.listed);
    if (c.listed.empty()) {
        EXPECT_TRUE(shown("ChoicePanel"));
        EXPECT_FALSE(shown("ChooseExisistingPanel"));
        EXPECT_TRUE(shown("ErrorPanel"));
        EXPECT_EQ(message(), c.message);
        // The count starts after the frames run by exchange(), so 120 means that the panel is
        // still up after 119 further frames and gone after the next.
        EXPECT_EQ(framesUntilMessageHides(), kFramesOf2s);
        EXPECT_TRUE(shown("ChoicePanel"));
    } else {
        EXPECT_FALSE(shown("ChoicePanel"));
        EXPECT_TRUE(shown("ChooseExisistingPanel"));
        EXPECT_FALSE(shown("ErrorPanel"));
    }
    EXPECT_EQ(t.screen(), StudentHomeScreen);
}

// A name counts when a '%' follows it, so "A_B%C" lists "A B" and drops C. An empty first name
// means no teachers even if another follows, as in "%C%". Underscores become spaces for display.
INSTANTIATE_TEST_SUITE_P(
    Replies, LinkedTeachersReply,
    ::testing::Values(
        LinkedCase{"TwoEachFollowed", answer("A_B%C%"), {"A B", "C"}, nullptr},
        LinkedCase{"LastNotFollowed", answer("A_B%C"), {"A B"}, nullptr},
        LinkedCase{"OneName", answer("Teacher_Alpha%"), {"Teacher Alpha"}, nullptr},
        LinkedCase{"EmptyFirst", answer("%C%"), {}, kNoTeachers},
        LinkedCase{"Empty", answer(""), {}, kNoTeachers},
        LinkedCase{"OnlySeparators", answer("%%%%"), {}, kNoTeachers},
        // Whatever came with a lost connection or an error status is no list of teachers.
        LinkedCase{"Lost", lost(), {}, kConnectionFailed},
        LinkedCase{"ErrorStatus", status("Teacher_Alpha%"), {}, kConnectionFailed},
        LinkedCase{"ErrorStatusEmpty", status(""), {}, kConnectionFailed}),
    caseName<LinkedCase>);

// Guards against a cap or a fixed buffer: names 0 to 4999 must all arrive, and the last one must
// be intact.
TEST_F(StudentHome, AVeryLongListIsListedWhole) {
    std::string reply;
    for (int i = 0; i < 5000; ++i)
        reply += "Teacher_" + std::to_string(i) + "%";
    exchange("ConfirmChoosingTeacher", answer(reply));
    const Options& listed = dropdown("ChoosenTeacher_Choose").options;
    ASSERT_EQ(listed.size(), 5000u);
    EXPECT_EQ(listed.back(), "Teacher 4999");
}

TEST_F(StudentHome, AskingTwiceAppendsTheListAgain) {
    // Clicked directly, because exchange() would settle the first request before the second is
    // sent. Here both are outstanding at once, and each reply adds its two names to the same
    // dropdown.
    click("ConfirmChoosingTeacher");
    click("ConfirmChoosingTeacher");
    for (RecordedRequest* request : t.fake.http.to("GetTeachers.php"))
        request->reply("A%B%");
    t.frames(2);
    EXPECT_EQ(dropdown("ChoosenTeacher_Choose").options, (Options{"A", "B", "A", "B"}));
}

TEST_F(StudentHome, PickingALinkedTeacherStoresItsWireNameAndShowsTheScreens) {
    // An earlier choice is in place so that the test sees it replaced and not merely filled in.
    t.app.user().ChoosenTeacherName = "Someone_Before";
    exchange("ConfirmChoosingTeacher", answer("Teacher_Alpha%Teacher_One%"));
    // This list has no placeholder, so index 1 is the second name. It is shown as "Teacher One"
    // and has to be stored with its underscore again.
    t.select(named("ChoosenTeacher_Choose"), 1);
    click("ExistingTeacher");
    EXPECT_EQ(t.app.user().ChoosenTeacherName, "Teacher_One");
    EXPECT_TRUE(shown("ChooseOperationPanel"));
    EXPECT_FALSE(shown("ChooseExisistingPanel"));
    EXPECT_EQ(t.widget<Label>(named("TeacherName")).text, "Teacher: Teacher One");
    EXPECT_TRUE(shown("TeacherName"));
    t.openScreen(StartScreen);
    EXPECT_EQ(t.app.user().ChoosenTeacherName, "Teacher_One") << "outlives the screen";
}

// --- Teachers of a subject: "Get_Our_Teachers.php" ---

TEST_F(StudentHome, TheBranchButtonShowsItsSubjectsOnly) {
    click("AddTeacher");
    EXPECT_FALSE(shown("ChoicePanel"));
    EXPECT_TRUE(shown("AddTeacherPanel"));
    click("SwitchPanels(ryada)");
    EXPECT_FALSE(shown("BranchesPanel"));
    EXPECT_TRUE(shown("SubjPanel"));
    EXPECT_TRUE(shown("ryada"));
    EXPECT_FALSE(shown("oloom"));
    EXPECT_FALSE(shown("adaby"));
}

TEST_F(StudentHome, TheSubjectIsTheFirstBranchWithAChoice) {
    // Both positions are written straight into the dropdowns, without a pick being reported, so
    // the choice between them rests on the branches' order. The first branch wins although the
    // other one also has a choice.
    dropdown("oloom").selected = 1;
    dropdown("ryada").selected = 2;
    EXPECT_EQ(fieldsOf(exchange("Fill_Our_Teachers", answer(""))),
              (Fields{{"subj", dropdown("oloom").options[1]}}));
    EXPECT_EQ(t.fake.http.last().address,
              t.app.settings().ServerBaseAddress() + "/Get_Our_Teachers.php");
}

TEST_F(StudentHome, WithNoBranchAtAChoiceTheSubjectPickedLastGoes) {
    // A real pick, which the screen remembers. When all branches are back at index 0, option 2 of
    // this one is still what goes out.
    t.select(named("adaby"), 2);
    dropdown("adaby").selected = 0; // back at the placeholder without a pick
    EXPECT_EQ(fieldsOf(exchange("Fill_Our_Teachers", answer(""))),
              (Fields{{"subj", dropdown("adaby").options[2]}}));
}

TEST_F(StudentHome, WithNoSubjectEverPickedNothingIsAsked) {
    // Not done through exchange(), which expects a request. The loading screen must stay hidden
    // too, as no reply would come to take it down.
    click("Fill_Our_Teachers");
    t.frames(2);
    EXPECT_TRUE(t.fake.http.to(".php").empty());
    EXPECT_FALSE(shown("LoadingScreen"));
}

struct SubjectCase {
    const char* name;
    Outcome outcome;
    Options appended;
};

class SubjectTeachersReply : public StudentHome,
                             public ::testing::WithParamInterface<SubjectCase> {};

TEST_P(SubjectTeachersReply, AppendsEveryFieldInDisplayForm) {
    const SubjectCase& c = GetParam();
    // A name already in the list shows whether the reply is appended or replaces what was there.
    dropdown("TeachersDD").options = {"Held"};
    t.select(named("oloom"), 1);
    exchange("Fill_Our_Teachers", c.outcome);
    Options expected{"Held"};
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(dropdown("TeachersDD").options, expected);
    EXPECT_FALSE(shown("ErrorPanel")) << "no message on any outcome";
}

// Here '$' separates names and does not end them, so the piece after the last one counts: "X$Y$"
// gives three options, the third empty, and an empty answer gives one empty option. A failed
// request adds none.
INSTANTIATE_TEST_SUITE_P(
    Replies, SubjectTeachersReply,
    ::testing::Values(
        SubjectCase{"Two", answer("X$Y"), {"X", "Y"}},
        SubjectCase{"TrailingSeparator", answer("X$Y$"), {"X", "Y", ""}},
        SubjectCase{"WireNames", answer("Omar_Hassan$Salma_Nabil"), {"Omar Hassan", "Salma Nabil"}},
        SubjectCase{"Empty", answer(""), {""}}, SubjectCase{"Lost", lost(), {}},
        SubjectCase{"ErrorStatus", status("X$Y"), {}}),
    caseName<SubjectCase>);

TEST_F(StudentHome, AskingForTheSubjectsTeachersTwiceAppendsThemAgain) {
    // reachCode() makes the first of the two fetches, so the second one finds X and Y already
    // listed.
    reachCode("X$Y");
    exchange("Fill_Our_Teachers", answer("X$Y"));
    EXPECT_EQ(dropdown("TeachersDD").options, (Options{"X", "Y", "X", "Y"}));
}

// --- Linking by code: "Check_Code.php" ---

TEST_F(StudentHome, TheCodeGoesAsTypedWithTheTeachersWireName) {
    reachCode();
    t.type(named("EnteredCode"), " demo1 ");
    RecordedRequest& request = exchange("ConfirmAddingTeacher", answer("Not Found"));
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Check_Code.php");
    // The spaces around the code are kept, and the teacher goes back from display form to the
    // underscored name.
    EXPECT_EQ(fieldsOf(request),
              (Fields{{"Code", " demo1 "}, {"Teacher", "Teacher_Alpha"}, {"ID", "1234"}}));
}

struct CodeCase {
    const char* name;
    Outcome outcome;
    const char* message;
    bool linked; // the screen starts over after the message
};

class CodeReply : public StudentHome, public ::testing::WithParamInterface<CodeCase> {};

// Runs a code from entry to the end of its message. The hiding of the panel looks the same whether
// the screen restarts or stays, which is why the copy is marked first and checked afterwards.
TEST_P(CodeReply, ShowsItsMessageForTwoSeconds) {
    const CodeCase& c = GetParam();
    reachCode();
    markCopy();
    // Emptied after the setup so that the log can be compared as a whole further down.
    t.fake.log.lines.clear();
    exchange("ConfirmAddingTeacher", c.outcome);
    EXPECT_EQ(message(), c.message);
    EXPECT_TRUE(shown("ErrorPanel"));
    EXPECT_EQ(framesUntilMessageHides(), kFramesOf2s);
    EXPECT_EQ(t.screen(), StudentHomeScreen);
    EXPECT_EQ(freshCopy(), c.linked);
    if (c.linked) {
        EXPECT_TRUE(shown("ChoicePanel"));
        // The server's answer is logged as it came, as the single line; an empty answer gives one
        // empty line.
        EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{c.outcome.body});
    } else {
        EXPECT_TRUE(shown("SubjPanel")) << "the student can correct the code";
        EXPECT_EQ(t.widget<TextField>(named("EnteredCode")).text, " demo1 ");
        // Failed requests are left out because they do write to the log.
        if (c.outcome.kind == Outcome::Answer) {
            EXPECT_TRUE(t.fake.log.lines.empty());
        }
    }
}

// The two refusals are recognised by their exact text. A trailing line break or other letter case
// makes the answer a different one, and any answer other than those two counts as linked.
INSTANTIATE_TEST_SUITE_P(
    Replies, CodeReply,
    ::testing::Values(
        CodeCase{"NotFound", answer("Not Found"), "Invalid Code!", false},
        CodeCase{"AlreadyUsed", answer("Already Used"), "Already Used Code!", false},
        CodeCase{"Linked", answer("Teacher linked."), "Teacher Added Successfully!", true},
        CodeCase{"EmptyAnswer", answer(""), "Teacher Added Successfully!", true},
        CodeCase{"NotFoundWithLineBreak", answer("Not Found\n"), "Teacher Added Successfully!",
                 true},
        CodeCase{"OtherCase", answer("not found"), "Teacher Added Successfully!", true},
        CodeCase{"Lost", lost(), kConnectionFailed, false},
        CodeCase{"ErrorStatus", status("Not signed in."), kConnectionFailed, false},
        CodeCase{"ErrorStatusNotFound", status("Not Found"), kConnectionFailed, false}),
    caseName<CodeCase>);

TEST_F(StudentHome, ALostConnectionIsLoggedAndTheChosenTeacherKept) {
    t.app.user().ChoosenTeacherName = "Teacher_Alpha";
    reachCode();
    exchange("ConfirmAddingTeacher", lost());
    EXPECT_TRUE(t.fake.log.contains("Couldn't connect to server"));
    EXPECT_FALSE(t.fake.log.contains("Teacher Added"));
    // One frame past the message, so that whatever follows its end has had its turn before the
    // stored teacher is checked.
    t.frames(kFramesOf2s + 1);
    EXPECT_EQ(t.app.user().ChoosenTeacherName, "Teacher_Alpha");
}

// --- Back through the panels ---

TEST_F(StudentHome, BackStepsThroughThePanelsOfBothPaths) {
    exchange("ConfirmChoosingTeacher", answer("A%B%"));
    click("ExistingTeacher");
    // The mark separates the two meanings of "back": between panels it must survive, while leaving
    // the linking path must clear it.
    markCopy();
    t.click("back"); // the student screens' buttons: back to the linked teachers
    t.frames(1);
    EXPECT_TRUE(shown("ChooseExisistingPanel"));
    EXPECT_FALSE(shown("ChooseOperationPanel"));
    t.click("back"); // the linked teachers: back to the first choice
    t.frames(1);
    EXPECT_TRUE(shown("ChoicePanel"));
    EXPECT_FALSE(shown("ChooseExisistingPanel"));
    EXPECT_FALSE(freshCopy());

    click("AddTeacher");
    click("SwitchPanels(adaby)");
    t.click("back"); // linking: the screen starts over
    t.frames(1);
    EXPECT_TRUE(freshCopy());
    EXPECT_TRUE(shown("ChoicePanel"));
    EXPECT_FALSE(shown("AddTeacherPanel"));
    t.click("back"); // the first choice leaves
    t.frames(1);
    EXPECT_EQ(t.screen(), StartScreen);
}

TEST_F(StudentHome, LeavingWhileALinkIsAwaitedDropsItsReply) {
    reachCode();
    // The request is left unanswered on purpose, so exchange() does not fit here.
    click("ConfirmAddingTeacher");
    RecordedRequest& request = t.fake.http.last();
    t.click("back");
    t.frames(1);
    // Shows that the old copy of the screen has let go of its request. The two seconds after it
    // leave time for a stray message to appear on the new copy.
    EXPECT_TRUE(request.released);
    t.frames(kFramesOf2s);
    EXPECT_EQ(t.screen(), StudentHomeScreen);
    EXPECT_FALSE(shown("ErrorPanel"));
}

} // namespace
} // namespace sabora

namespace sabora {
namespace {

using test::TestApp;

// The offer of notifications on the student home, over a host the test scripts.
class StudentHomeNotify : public ::testing::Test {
protected:
    // The host's state is set before the screen opens, which is why each test calls this itself
    // and there is no SetUp. The frame afterwards lets the button take up that state.
    void open(PushOffer offered) {
        t.fake.push.offered = offered;
        t.app.user().id = 1234;
        t.openScreen(StudentHomeScreen);
        t.frames(1);
    }
    Button& notify() { return t.widget<Button>("ManageStudentAccount.Notify"); }
    // Taps it, and answers the key's request with the server's key.
    void tapAndGiveKey() {
        notify().click();
        t.frames(1);
        // A failed ASSERT leaves just this helper, not the test that called it. It keeps last()
        // from being used when the tap sent nothing.
        ASSERT_EQ(t.fake.http.to(".php").size(), 1u);
        EXPECT_TRUE(t.fake.http.last().address.ends_with("/Get_Push_Key.php"));
        t.fake.http.last().reply("BKEY");
        t.frames(2);
        // Comparing the whole list also checks that the host was asked to subscribe once.
        EXPECT_EQ(t.fake.push.subscribedWith, std::vector<std::string>{"BKEY"});
    }

    TestApp t;
};

TEST_F(StudentHomeNotify, IsOfferedOnlyWhereTheHostCanSubscribeAndOnlyUntilItHas) {
    const std::pair<PushOffer, bool> cases[] = {
        {PushOffer::Unsupported, false},
        {PushOffer::Available, true},
        {PushOffer::Subscribed, false},
        {PushOffer::Refused, false},
    };
    for (const auto& [offered, visible] : cases) {
        // A new app for each state, so that no button is carried over from the case before.
        TestApp app;
        app.fake.push.offered = offered;
        app.openScreen(StudentHomeScreen);
        app.frames(1);
        EXPECT_EQ(app.widget<Button>("ManageStudentAccount.Notify").visible(), visible)
            << static_cast<int>(offered);
        EXPECT_TRUE(app.fake.http.to(".php").empty()) << "nothing is asked before a tap";
    }
    // A host that finds its subscription a little later hides the offer then.
    open(PushOffer::Available);
    // The state changes while the screen is open, so the button has to follow the host from frame
    // to frame and not just at opening.
    t.fake.push.offered = PushOffer::Subscribed;
    t.frames(1);
    EXPECT_FALSE(notify().visible());
}

TEST_F(StudentHomeNotify, ATapSubscribesWithTheServersKeyAndHandsTheSubscriptionToTheServer) {
    open(PushOffer::Available);
    tapAndGiveKey();
    EXPECT_EQ(notify().caption, ManageStudentAccount::kNotifyWaiting);
    EXPECT_FALSE(notify().interactable) << "one subscription at a time";
    // The three strings must reach the server as endpoint, p256dh and auth, in that order;
    // distinct values make a swap visible.
    t.fake.push.answer = {PushProgress::State::Done,
                          {"https://push.example.net/sub/1", "BPOINT", "AUTH"}};
    t.frames(2);
    // The first request fetched the key, the second hands over the subscription.
    ASSERT_EQ(t.fake.http.to(".php").size(), 2u);
    RecordedRequest& save = t.fake.http.last();
    EXPECT_TRUE(save.address.ends_with("/Save_Subscription.php"));
    EXPECT_EQ(save.fieldNames(), (std::vector<std::string>{"ID", "endpoint", "p256dh", "auth"}));
    EXPECT_EQ(save.field("ID"), "1234");
    EXPECT_EQ(save.field("endpoint"), "https://push.example.net/sub/1");
    EXPECT_EQ(save.field("p256dh"), "BPOINT");
    EXPECT_EQ(save.field("auth"), "AUTH");
    save.reply("Saved");
    t.frames(2);
    EXPECT_FALSE(notify().visible()) << "subscribed: offered no more";
}

TEST_F(StudentHomeNotify, ARefusalHidesItAndAFailureOrSilenceSaysSoAndMayBeTriedAgain) {
    open(PushOffer::Available);
    tapAndGiveKey();
    // This ends one attempt, while the host's offer stays Available, so the button returns to its
    // first caption. Only when the offer itself turns to Refused does the button go.
    t.fake.push.answer = {PushProgress::State::Refused, {}};
    t.frames(2);
    EXPECT_TRUE(notify().visible()) << "the question was only closed: offered again";
    EXPECT_EQ(notify().caption, ManageStudentAccount::kNotifyCaption);
    EXPECT_TRUE(notify().interactable);
    t.fake.push.offered = PushOffer::Refused; // said no
    t.frames(1);
    EXPECT_FALSE(notify().visible());
    // The one request is the key's; a refusal leaves nothing to save.
    EXPECT_EQ(t.fake.http.to(".php").size(), 1u) << "nothing goes to the server";

    // A push service that never answers: the wait ends on the frame clock.
    TestApp silent;
    silent.fake.push.offered = PushOffer::Available;
    silent.openScreen(StudentHomeScreen);
    silent.frames(1);
    Button& again = silent.widget<Button>("ManageStudentAccount.Notify");
    again.click();
    silent.frames(1);
    silent.fake.http.last().reply("BKEY");
    silent.frames(2);
    // Stops about ten frames short of the limit, and the 20 frames further down carry the clock
    // past it. The two checks thus enclose the moment of giving up, with room for the frames
    // already spent.
    silent.frames(static_cast<int>(ManageStudentAccount::kSubscribeSeconds * 60) - 10);
    EXPECT_EQ(again.caption, ManageStudentAccount::kNotifyWaiting);
    silent.frames(20);
    EXPECT_EQ(again.caption, ManageStudentAccount::kNotifyFailed);
    EXPECT_TRUE(again.visible());
    EXPECT_TRUE(again.interactable);
    EXPECT_EQ(silent.fake.http.to(".php").size(), 1u);

    // The server turning the subscription down, or having no key, fails alike.
    for (const bool atKey : {true, false}) {
        TestApp app;
        app.fake.push.offered = PushOffer::Available;
        // The answer is ready before the tap, so the subscription completes as soon as the key
        // arrives. In the round that fails at the key it stays unused.
        app.fake.push.answer = {PushProgress::State::Done, {"https://p.example/s", "B", "A"}};
        app.openScreen(StudentHomeScreen);
        app.frames(1);
        app.widget<Button>("ManageStudentAccount.Notify").click();
        app.frames(1);
        if (atKey) {
            app.fake.http.last().body = "Notifications are not set up on this server.";
            app.fake.http.last().failHttp(404);
        } else {
            app.fake.http.last().reply("BKEY");
            // These frames take the screen from the key to the finished subscription and on to the
            // save request, which the next lines then fail.
            app.frames(2);
            ASSERT_EQ(app.fake.http.to(".php").size(), 2u);
            app.fake.http.last().body =
                "The endpoint is no https address of a public push service.";
            app.fake.http.last().failHttp(400);
        }
        app.frames(2);
        EXPECT_EQ(app.widget<Button>("ManageStudentAccount.Notify").caption,
                  ManageStudentAccount::kNotifyFailed)
            << atKey;
    }
}

} // namespace
} // namespace sabora
