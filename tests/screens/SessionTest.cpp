// Signing out from the hubs, and the start screen's session check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/App.h"
#include "app/Screens.h"
#include "screens/Layouts.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::FakePlatform;
using test::RecordedRequest;
using test::TestApp;

// Counts the sign-out requests and checks each one on the way. It expects them to have no form
// fields, so it suits runs without a push subscription; the test with an endpoint compares the
// fields itself.
std::size_t signOuts(TestApp& t) {
    std::size_t n = 0;
    for (const RecordedRequest* r : t.fake.http.to("Log_Out.php")) {
        EXPECT_TRUE(r->abandoned) << "nothing waits for the sign-out";
        EXPECT_EQ(r->method, "POST");
        EXPECT_TRUE(r->fields.empty());
        ++n;
    }
    return n;
}

struct LeaveCase {
    const char* name;
    int screen;
    // May be empty, and calling an empty std::function throws, so the tests check it before the
    // call.
    std::function<void(TestApp&)> before; // panels as the case needs them
    const char* tap;
    int opens;
    std::size_t signOuts;
};

class LeavingAHub : public ::testing::TestWithParam<LeaveCase> {};

// Back and the log-out button on a hub send one request when they end on the start screen. Back
// between panels, from a staff screen to the menu, or from the login screen sends none.
TEST_P(LeavingAHub, SignsOutExactlyWhenItGoesBackToTheStartScreen) {
    const LeaveCase& c = GetParam();
    TestApp t;
    t.openScreen(c.screen);
    if (c.before)
        c.before(t);
    t.click(c.tap);
    t.frames(1);
    EXPECT_EQ(t.screen(), c.opens);
    EXPECT_EQ(signOuts(t), c.signOuts);
}

// Puts the student home on an inner panel, where Back stays on the hub and so must not end the
// session.
void onLinkedTeachers(TestApp& t) {
    t.widget<Panel>("ManageStudentAccount.ChoicePanel").set_shown(false);
    t.widget<Panel>("ManageStudentAccount.ChooseExisistingPanel").set_shown(true);
}

// The function at the end names the cases after their first field, so these names must be unique
// and made of letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Taps, LeavingAHub,
    ::testing::Values(
        LeaveCase{"StaffMenuBack", StaffMenuScreen, {}, "back", StartScreen, 1},
        LeaveCase{
            "StaffMenuLogOut", StaffMenuScreen, {}, "MainMenu_Manager.LogOut", StartScreen, 1},
        LeaveCase{"StudentHomeBack", StudentHomeScreen, {}, "back", StartScreen, 1},
        LeaveCase{
            "StudentHomeLogOut", StudentHomeScreen, {}, "MainMenu_Manager.LogOut", StartScreen, 1},
        LeaveCase{"StudentHomeBackWithinItsPanels", StudentHomeScreen, onLinkedTeachers, "back",
                  StudentHomeScreen, 0},
        LeaveCase{"StaffScreenBackToTheMenu", AddStudentScreen, {}, "back", StaffMenuScreen, 0},
        LeaveCase{"LoginBack", LoginScreen, {}, "back", StartScreen, 0}),
    [](const ::testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

// A browser subscribed to notifications: the sign-out carries its endpoint (deleted with the
// session, in one exchange, so no order between two can lose it) and the browser unsubscribes;
// leaving without signing out keeps both.
TEST_P(LeavingAHub, EndsTheBrowsersSubscriptionWithTheSession) {
    const LeaveCase& c = GetParam();
    TestApp t;
    // Set before the tap, because the sign-out has to find the endpoint there to send it along.
    t.fake.push.endpoint = "https://push.example/send/abc";
    t.openScreen(c.screen);
    if (c.before)
        c.before(t);
    t.click(c.tap);
    t.frames(1);
    EXPECT_EQ(t.screen(), c.opens);
    const auto sent = t.fake.http.to("Log_Out.php");
    // This must stop the test on a mismatch, as sent[0] is read below when one sign-out is
    // expected.
    ASSERT_EQ(sent.size(), c.signOuts);
    // Unsubscribing goes in step with signing out: once with it, and not at all when the session
    // goes on.
    EXPECT_EQ(t.fake.push.unsubscribed, static_cast<int>(c.signOuts));
    if (c.signOuts == 1) {
        EXPECT_TRUE(sent[0]->abandoned);
        EXPECT_EQ(sent[0]->fields,
                  (std::vector<FormField>{{"endpoint", "https://push.example/send/abc"}}));
        EXPECT_TRUE(t.fake.push.endpoint.empty());
    }
    // The endpoint travels in the sign-out's own fields, so a separate deletion request would be a
    // second exchange for the same thing.
    EXPECT_TRUE(t.fake.http.to("Delete_Subscription.php").empty());
}

// The app on a host that keeps cookies across runs, as the browser does.
struct CookieKeepingPlatform : FakePlatform {
    // Runs before the app is constructed, so the first screen already sees a host that keeps
    // cookies.
    CookieKeepingPlatform() { http.keepsCookies = true; }
};

// Members are built in the order declared and destroyed in reverse, so the platform exists before
// the app and outlasts it. Swapping the two would break both ends.
struct BrowserApp {
    CookieKeepingPlatform fake; // before the app, whose first screen asks at once
    App app{fake.platform, Settings(), buildScreen};
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            app.frame(test::kFrame);
    }
    // Gives null unless exactly one such request was sent, so a null check in a test catches a
    // repeated question as well as a missing one.
    RecordedRequest* question() {
        const auto asked = fake.http.to("Who_Am_I.php");
        return asked.size() == 1 ? asked[0] : nullptr;
    }
};

TEST(SessionCheck, ASignedInSessionOpensItsHubWithTheUserStored) {
    struct Case {
        const char* reply;
        int opens;
    };
    // The reply is split at percent signs. The second field selects the hub, a for the staff menu
    // and s for the student home, and the third becomes the user's name, which may contain a
    // space.
    for (const Case& c : {Case{"41%a%Mona Adel%0100%Giza", StaffMenuScreen},
                          Case{"42%s%Omar%0111%Nasr City", StudentHomeScreen}}) {
        BrowserApp b;
        RecordedRequest* asked = b.question();
        ASSERT_NE(asked, nullptr) << c.reply;
        EXPECT_EQ(asked->method, "POST");
        EXPECT_TRUE(asked->fields.empty());
        asked->reply(c.reply);
        // The frames let the reply be handled and the screen opening it requests take effect.
        b.frames(2);
        EXPECT_EQ(b.app.shownScreen(), c.opens) << c.reply;
        EXPECT_EQ(b.app.user().Name, c.opens == StaffMenuScreen ? "Mona Adel" : "Omar");
    }
}

TEST(SessionCheck, NoSessionOrAFailureLeavesTheStartScreen) {
    // Four ways to end without a session: a clear "no match" answer, text in an unknown form, an
    // HTTP error and a transport failure. All must look the same to the user.
    for (const std::function<void(RecordedRequest&)>& answer :
         std::initializer_list<std::function<void(RecordedRequest&)>>{
             [](RecordedRequest& r) { r.reply("Not match found!"); },
             [](RecordedRequest& r) { r.reply("garbled"); },
             [](RecordedRequest& r) { r.failHttp(500); },
             [](RecordedRequest& r) { r.failTransport(); }}) {
        BrowserApp b;
        ASSERT_NE(b.question(), nullptr);
        answer(*b.question());
        b.frames(2);
        EXPECT_EQ(b.app.shownScreen(), StartScreen);
        // The id still at zero shows that none of these answers stored part of a user.
        EXPECT_EQ(b.app.user().id, 0);
    }
}

TEST(SessionCheck, AskedOnceARunAndOnlyWhereCookiesOutliveTheRun) {
    BrowserApp b;
    ASSERT_NE(b.question(), nullptr);
    // Answering first means that a later silence cannot be put down to a question still open.
    b.question()->reply("Not match found!");
    b.app.open(LoginScreen);
    b.frames(1);
    // This builds the start screen a second time, so a check tied to the screen and not to the run
    // would ask again here.
    b.app.open(StartScreen); // after signing out, say
    b.frames(2);
    EXPECT_EQ(b.fake.http.to("Who_Am_I.php").size(), 1u);

    TestApp desktop; // cookies in memory only: nothing to ask
    desktop.frames(2);
    EXPECT_TRUE(desktop.fake.http.to("Who_Am_I.php").empty());
}

} // namespace
} // namespace sabora
