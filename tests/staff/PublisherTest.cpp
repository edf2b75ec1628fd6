// The schedule, resource and location screens: one publishing pattern, one table of screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;

// 120 frames for two seconds means the tests count on 60 frames to the second. The exact-frame
// checks below depend on it.
constexpr int kFramesOf2s = 120;

// Holds what differs between the screens, so that the same tests can run on each. The order
// matters in both lists: fields is the order of typing, sent the order in which the request must
// carry its fields. reloads tells whether the form comes back empty after the confirmation or
// keeps its text.
struct PublishScreen {
    int screen;
    std::vector<std::string> fields; // the form's text fields
    const char* save;
    const char* done;
    const char* loading;
    const char* endpoint;
    std::vector<std::string> sent; // field names in order
    const char* valueField;
    bool reloads;
};

const PublishScreen kSchedule{PublishScheduleScreen,
                              {"teacher_schedule.ScheduleAddress"},
                              "teacher_schedule.saveBtn",
                              "teacher_schedule.DonePanel",
                              "teacher_schedule.LoadingScreen",
                              "Update_Schedule.php",
                              {"AdminID", "ScheduleLink"},
                              "ScheduleLink",
                              true};
// This screen breaks the pattern twice: its value goes before AdminID, and the form is not
// reloaded after a save.
const PublishScreen kResource{PublishResourceScreen,
                              {"save_res.topicField", "save_res.resLink"},
                              "save_res.saveBtn",
                              "save_res.DonePanel",
                              "save_res.LoadingScreen",
                              "Update_Resources.php",
                              {"toUpdate", "AdminID"},
                              "toUpdate",
                              false};
const PublishScreen kLocation{PublishLocationScreen,
                              {"upload_location.nameField", "upload_location.locField"},
                              "upload_location.btn",
                              "upload_location.DonePanel",
                              "upload_location.LoadingScreen",
                              "Upload_Location.php",
                              {"AdminID", "locAd"},
                              "locAd",
                              true};

// GoogleTest finds this through the type's own namespace, so it has to stay beside PublishScreen.
// Without it, a failure would print the struct as raw bytes.
void PrintTo(const PublishScreen& s, std::ostream* os) {
    *os << screenName(s.screen);
}

// Makes the screen's name the end of each test's name. GoogleTest accepts only letters, digits and
// underscores there, and no two rows may share a name.
std::string nameOf(const ::testing::TestParamInfo<PublishScreen>& info) {
    return std::string(screenName(info.param.screen));
}

class Publishing : public ::testing::TestWithParam<PublishScreen> {
protected:
    void SetUp() override {
        // The staff id is set before the screen opens, and the request test expects this 31 as
        // AdminID.
        t.app.user().id = 31;
        t.openScreen(GetParam().screen);
    }
    // Types one text into each field, in order.
    void fill(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            t.type(GetParam().fields[i], texts[i]);
    }
    // Returns the request still unanswered, so each test decides how it ends. No frame has run
    // since the click, which is why callers run two before looking at the result.
    RecordedRequest& save(const std::vector<std::string>& texts) {
        fill(texts);
        t.click(GetParam().save);
        return t.fake.http.last();
    }
    std::vector<std::string> someTexts() {
        // Gives one text per field, as fill() uses each text's index to pick the field.
        return GetParam().fields.size() == 1 ? std::vector<std::string>{"https://s.example/w"}
                                             : std::vector<std::string>{"Hall 2", "Main St 5"};
    }
    bool shown(const char* panel) { return t.widget<Panel>(panel).shown(); }
    bool saveEnabled() { return t.widget<Button>(GetParam().save).interactable; }

    TestApp t;
};

TEST_P(Publishing, SaveIsEnabledExactlyWhileEveryFieldHoldsACharacter) {
    const PublishScreen& s = GetParam();
    EXPECT_FALSE(saveEnabled()) << "before anything is typed";
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        t.type(s.fields[i], " "); // a blank counts
    EXPECT_TRUE(saveEnabled());
    // Each field is filled again before the next is emptied, so exactly one is empty at a time.
    // That proves each field alone can lock Save.
    for (const std::string& emptied : s.fields) {
        t.type(emptied, "");
        EXPECT_FALSE(saveEnabled()) << emptied << " emptied";
        t.type(emptied, "x");
        EXPECT_TRUE(saveEnabled());
    }
}

TEST_P(Publishing, SendsTheStaffIdAndTheValueInTheScreensOrder) {
    const PublishScreen& s = GetParam();
    RecordedRequest& request = save(someTexts());
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/" + s.endpoint);
    EXPECT_EQ(request.fieldNames(), s.sent);
    EXPECT_EQ(request.field("AdminID"), "31");
    EXPECT_TRUE(shown(s.loading));
}

TEST_P(Publishing, AFailureIsLoggedOnceAndKeepsTheFormAsTyped) {
    const PublishScreen& s = GetParam();
    for (bool transport : {true, false}) {
        t.fake.log.lines.clear();
        RecordedRequest& request = save(someTexts());
        // Comparing with the count taken after the click lets the test demand exactly one new line
        // on every screen, whatever the save itself logged.
        const std::size_t before = t.fake.log.lines.size(); // the location logs its value first
        transport ? request.failTransport("Operation timed out") : request.failHttp(400);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_FALSE(shown(s.loading));
        // Three times the confirmation's length, 360 frames, leaves room for a repeated log line
        // or a late confirmation to show up before the checks.
        t.frames(3 * kFramesOf2s);
        ASSERT_EQ(t.fake.log.lines.size(), before + 1);
        EXPECT_EQ(t.fake.log.lines.back(), transport ? "Operation timed out" : "HTTP 400");
        EXPECT_FALSE(shown(s.done));
        EXPECT_EQ(t.widget<TextField>(s.fields[0]).text, someTexts()[0]);
        EXPECT_TRUE(saveEnabled());
        EXPECT_TRUE(request.released);
    }
}

TEST_P(Publishing, AnOrdinaryReplyOfAnyShapeConfirms) {
    const PublishScreen& s = GetParam();
    // The reply's text does not decide the outcome: even "ERROR" confirms when the request itself
    // succeeded. The third reply starts with a zero byte, so its length of 6 is passed; without it
    // the string would be empty.
    for (const std::string& reply :
         {std::string("ERROR"), std::string(100000, '@'), std::string("\0\n\r^@`", 6)}) {
        // The resource form is not reloaded after a save, so opening the screen again gives every
        // reply the same start.
        t.openScreen(s.screen);
        save(someTexts()).reply(reply);
        t.frames(2); // the frame of the click, then the one that reads the answer
        EXPECT_TRUE(shown(s.done)) << reply.size();
        t.frames(kFramesOf2s);
        EXPECT_EQ(t.screen(), s.screen);
    }
}

TEST_P(Publishing, SuccessConfirmsForTwoSecondsAndThenReloadsOrKeepsTheForm) {
    const PublishScreen& s = GetParam();
    save(someTexts()).reply("Saved.");
    t.frames(2); // the frame of the click, then the one that reads the answer
    EXPECT_FALSE(shown(s.loading));
    EXPECT_TRUE(shown(s.done));
    // Pins the end of the confirmation to one frame: still shown after 119, gone after the 120th.
    t.frames(kFramesOf2s - 1);
    EXPECT_TRUE(shown(s.done));
    EXPECT_EQ(t.widget<TextField>(s.fields[0]).text, someTexts()[0]);
    t.frames(1);
    EXPECT_FALSE(shown(s.done));
    EXPECT_EQ(t.screen(), s.screen);
    // A reload gives a fresh copy with empty fields; the resource form keeps its content.
    EXPECT_EQ(t.widget<TextField>(s.fields[0]).text, s.reloads ? "" : someTexts()[0]);
    // Follows from the fields: a reloaded form is empty, so Save is locked, while the kept one can
    // be sent again at once.
    EXPECT_EQ(saveEnabled(), !s.reloads);
}

TEST_P(Publishing, LeavingDuringTheConfirmationEndsTheTask) {
    save(someTexts()).reply("");
    t.frames(2); // the frame of the click, then the one that reads the answer
    t.click("back");
    t.frames(1);
    ASSERT_EQ(t.screen(), StaffMenuScreen);
    // Waits out the whole confirmation. On the screens that reload, a task still running would now
    // open the form again and pull the user off the menu.
    t.frames(kFramesOf2s);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

INSTANTIATE_TEST_SUITE_P(Screens, Publishing, ::testing::Values(kSchedule, kResource, kLocation),
                         nameOf);

// --- What each screen publishes ---

struct ValueCase {
    int screen;
    std::vector<std::string> typed;
    const char* field;
    const char* value;
};

// A suite of its own, because its parameter is a pair of typed texts and expected value, with
// several cases for one screen.
class PublishedValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PublishedValue, IsTheTypedTextsJoinedWithNothingTrimmedOrEscaped) {
    const ValueCase c = GetParam();
    TestApp t;
    t.openScreen(c.screen);
    // Borrows the field and button names from the screen's row above. Any screen other than the
    // first two falls to kLocation, so a case for a new screen needs its own branch here.
    const PublishScreen& s = c.screen == PublishScheduleScreen   ? kSchedule
                             : c.screen == PublishResourceScreen ? kResource
                                                                 : kLocation;
    for (std::size_t i = 0; i < c.typed.size(); ++i)
        t.type(s.fields[i], c.typed[i]);
    t.click(s.save);
    EXPECT_EQ(t.fake.http.last().field(c.field), c.value);
}

// The schedule sends its one text as it is, the resource joins topic@link and the location
// name^address. Separators inside the typed text are not escaped: "a@b" with "mailto:x@y" gives
// "a@b@mailto:x@y". Blanks stay as well, so two blanks and one blank become "  @ ".
INSTANTIATE_TEST_SUITE_P(
    Values, PublishedValue,
    ::testing::Values(
        ValueCase{PublishScheduleScreen,
                  {" https://s.example/a b "},
                  "ScheduleLink",
                  " https://s.example/a b "},
        ValueCase{PublishResourceScreen, {"Algebra", "L"}, "toUpdate", "Algebra@L"},
        ValueCase{PublishResourceScreen, {"a@b", "mailto:x@y"}, "toUpdate", "a@b@mailto:x@y"},
        ValueCase{PublishResourceScreen, {"  ", " "}, "toUpdate", "  @ "},
        ValueCase{
            PublishLocationScreen, {"Hall 2", "Main Street 5"}, "locAd", "Hall 2^Main Street 5"},
        ValueCase{PublishLocationScreen, {"A^B", "قاعة ٣"}, "locAd", "A^B^قاعة ٣"}));

} // namespace
} // namespace sabora
