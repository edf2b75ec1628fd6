/*
 * Drives the login screen through a fake network and checks what a reply does to the screen, the
 * stored user and the debug log. A good reply is fields split by %, in the order id, state, name,
 * phone and centre; it fills app.user() and opens a menu, while a refusal or a failure leaves both
 * alone. submit() types, runs a frame and clicks, and answer() gives the reply and runs the frames
 * that let the screen act on it. The parameterised suites build their own TestApp and repeat the
 * steps they need.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/Screens.h"
#include "screens/accounts/login.h"
#include "tests/accounts/AccountsTest.h"

namespace sabora {
namespace {

using test::framesUntil;
using test::neverLogged;
using test::RecordedRequest;
using test::TestApp;

// Kept in one place so that tests can look for it in the log, where it must not turn up.
constexpr const char* kPassword = "s3cret-pw";

class LoginScreenTest : public ::testing::Test {
protected:
    void SetUp() override { t.openScreen(LoginScreen); }

    // Returns the newest request by reference, so a test can answer it later; the frame before the
    // click lets the button become enabled.
    RecordedRequest& submit(const std::string& name = "mona", const std::string& pw = kPassword) {
        t.type("login.usernameField", name);
        t.type("login.pwField", pw);
        t.frames(1);
        t.click("login.Login");
        return t.fake.http.last();
    }
    // Answers and runs the frames in which the task takes its step.
    void answer(RecordedRequest& request, const std::string& text) {
        request.reply(text);
        t.frames(2);
    }
    bool panelShown() { return t.widget<Panel>("login.ErrorPanel").shown(); }

    TestApp t;
};

struct EnableCase {
    const char* user;
    const char* password;
    bool enabled;
};

class LoginEnabling : public ::testing::TestWithParam<EnableCase> {};

// Spaces count as characters, so a blank name and password still enable the button.
TEST_P(LoginEnabling, NeedsACharacterInEachField) {
    const EnableCase c = GetParam();
    TestApp t;
    t.openScreen(LoginScreen);
    t.type("login.usernameField", c.user);
    t.type("login.pwField", c.password);
    t.frames(1);
    EXPECT_EQ(t.widget<Button>("login.Login").interactable, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Fields, LoginEnabling,
                         ::testing::Values(EnableCase{"", "", false}, EnableCase{"m", "", false},
                                           EnableCase{"", "p", false}, EnableCase{"m", "p", true},
                                           EnableCase{" ", " ", true}));

TEST_F(LoginScreenTest, PostsUserNameThenPasswordUnderTheOverlay) {
    RecordedRequest& request = submit("mona", kPassword);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/Verify_Credentials.php");
    ASSERT_EQ(request.fieldNames(), (std::vector<std::string>{"UserName", "Password"}));
    EXPECT_EQ(request.field("UserName"), "mona");
    EXPECT_EQ(request.field("Password"), kPassword);
    EXPECT_TRUE(t.widget<Panel>("login.LoadingScreen").shown());

    answer(request, "Not match found!");
    EXPECT_FALSE(t.widget<Panel>("login.LoadingScreen").shown());
}

struct KindCase {
    const char* reply;
    int opens;
};

class AccountKind : public ::testing::TestWithParam<KindCase> {};

// The second field must be exactly a: A, a space on either side, s and an empty field lead to the
// student home. A sixth field changes nothing.
TEST_P(AccountKind, OnlyALowerCaseAOpensTheStaffMenu) {
    const KindCase c = GetParam();
    TestApp t;
    t.app.user().ChoosenTeacherName = "Old_Teacher";
    t.openScreen(LoginScreen);
    t.type("login.usernameField", "mona");
    t.type("login.pwField", kPassword);
    t.frames(1);
    t.click("login.Login");
    t.fake.http.last().reply(c.reply);
    t.frames(2);
    EXPECT_EQ(t.screen(), c.opens);
    EXPECT_EQ(t.app.user().ChoosenTeacherName, "Old_Teacher"); // a login leaves it alone
    EXPECT_TRUE(neverLogged(t, kPassword));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AccountKind,
    ::testing::Values(KindCase{"41%a%Mona Adel%01001234567%Giza Centre", StaffMenuScreen},
                      KindCase{"41%A%Mona Adel%01001234567%Giza Centre", StudentHomeScreen},
                      KindCase{"41%a %Mona Adel%01001234567%Giza Centre", StudentHomeScreen},
                      KindCase{"41% a%Mona Adel%01001234567%Giza Centre", StudentHomeScreen},
                      KindCase{"41%s%Mona Adel%01001234567%Giza Centre", StudentHomeScreen},
                      KindCase{"41%%Mona Adel%01001234567%Giza Centre", StudentHomeScreen},
                      KindCase{"41%a%Mona Adel%01001234567%Giza Centre%extra", StaffMenuScreen}));

TEST_F(LoginScreenTest, StoresTheFiveFieldsAndIgnoresTheRest) {
    // Spaces around the id are skipped and the sign is kept, giving -41; the text after the fifth
    // field is dropped. The log gets the reply as it came, spaces and extra fields included.
    answer(submit(), " -41 %a%Mona Adel%01001234567%Giza Centre%sixth%");
    const UserContext& user = t.app.user();
    EXPECT_EQ(user.id, -41);
    EXPECT_EQ(user.state, "a");
    EXPECT_EQ(user.Name, "Mona Adel");
    EXPECT_EQ(user.Phone_Number, "01001234567");
    EXPECT_EQ(user.Center, "Giza Centre");
    EXPECT_EQ(t.fake.log.lines,
              std::vector<std::string>{" -41 %a%Mona Adel%01001234567%Giza Centre%sixth%"});
}

TEST_F(LoginScreenTest, ALaterLoginOverwritesTheFiveFields) {
    answer(submit(), "41%a%Mona Adel%01001234567%Giza Centre");
    t.openScreen(LoginScreen);
    // The state changes from a to s as well, so the second reply also decides which menu opens.
    answer(submit("omar"), "42%s%Omar%01112223334%Nasr City");
    EXPECT_EQ(t.app.user().id, 42);
    EXPECT_EQ(t.app.user().state, "s");
    EXPECT_EQ(t.app.user().Center, "Nasr City");
    EXPECT_EQ(t.screen(), StudentHomeScreen);
}

TEST_F(LoginScreenTest, NoMatchAnywhereShowsThePanelForOneAndAHalfSeconds) {
    // The words are found inside a longer text, after a newline and before a code, so the reply
    // need not equal them.
    submit().reply("\nError: Not match found! (code 3)");
    ASSERT_GT(framesUntil(t, [&] { return panelShown(); }), 0);
    // framesUntil stops in the frame that shows the panel; it stays for 89 more and is gone after
    // the 90th.
    t.frames(test::kFramesOf1_5s - 1);
    EXPECT_TRUE(panelShown());
    t.frames(1);
    EXPECT_FALSE(panelShown());

    // One second more, to catch a late change: still no menu, no log line, no user, and the typed
    // password kept.
    t.frames(60);
    EXPECT_EQ(t.screen(), LoginScreen);
    EXPECT_TRUE(t.fake.log.lines.empty());
    EXPECT_EQ(t.app.user().id, 0);
    EXPECT_EQ(t.widget<TextField>("login.pwField").text, kPassword);
}

TEST_F(LoginScreenTest, TheNegativeAnswerIsCaseSensitive) {
    answer(submit(), "not match found!");
    t.frames(10);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(t.screen(), LoginScreen); // read as a reply, which is too short
}

struct MalformedCase {
    const char* reply;
};

class MalformedReply : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedReply, StoresNothingOpensNothingAndSaysSoOnce) {
    TestApp t;
    // The id, state and Name differ from those in the replies, so a reply stored in part would
    // show.
    t.app.user() = {.id = 7,
                    .Name = "Before",
                    .state = "s",
                    .Phone_Number = "0100",
                    .Center = "Centre",
                    .ChoosenTeacherName = "T"};
    t.openScreen(LoginScreen);
    t.type("login.usernameField", "mona");
    t.type("login.pwField", kPassword);
    t.frames(1);
    t.click("login.Login");
    t.fake.http.last().reply(GetParam().reply);
    t.frames(60);

    EXPECT_EQ(t.screen(), LoginScreen);
    const UserContext& user = t.app.user();
    EXPECT_EQ(user.id, 7);
    EXPECT_EQ(user.state, "s");
    EXPECT_EQ(user.Name, "Before");
    EXPECT_EQ(user.Phone_Number, "0100");
    EXPECT_EQ(user.Center, "Centre");
    // Exactly two lines, so the fault is reported once and not again in the 60 frames run; for the
    // empty reply the first line is empty.
    ASSERT_EQ(t.fake.log.lines.size(), 2u); // the reply, then what was wrong with it
    EXPECT_EQ(t.fake.log.lines[0], GetParam().reply);
    EXPECT_NE(t.fake.log.lines[1].find("Login reply not understood"), std::string::npos);
    EXPECT_TRUE(neverLogged(t, kPassword));
    EXPECT_FALSE(t.widget<Panel>("login.LoadingScreen").shown());
}

// Too few fields, an id that is not a number or has a space inside, and an empty id are turned
// down. 2147483648 is one more than a 32-bit int holds, and it is turned down too, not wrapped to
// a negative id.
INSTANTIATE_TEST_SUITE_P(Replies, MalformedReply,
                         ::testing::Values(MalformedCase{""}, MalformedCase{"41"},
                                           MalformedCase{"41%a%Mona%0100"},
                                           MalformedCase{"x41%a%Mona%0100%Centre"},
                                           MalformedCase{"%a%Mona%0100%Centre"},
                                           MalformedCase{"4 1%a%Mona%0100%Centre"},
                                           MalformedCase{"2147483648%a%Mona%0100%Centre"},
                                           MalformedCase{"<html>500</html>"}));

TEST_F(LoginScreenTest, TransportAndHttpFailuresAreLoggedAndLeaveTheScreenAsTyped) {
    for (bool transport : {true, false}) {
        t.fake.log.lines.clear();
        // The second pass types over the first one's text, and both fields must still read as
        // typed afterwards.
        RecordedRequest& request = submit("mona", kPassword);
        transport ? request.failTransport("Couldn't connect to server") : request.failHttp(500);
        t.frames(60);
        EXPECT_EQ(t.fake.log.lines,
                  std::vector<std::string>{transport ? "Couldn't connect to server" : "HTTP 500"});
        EXPECT_EQ(t.screen(), LoginScreen);
        EXPECT_FALSE(t.widget<Panel>("login.LoadingScreen").shown());
        EXPECT_FALSE(panelShown());
        EXPECT_EQ(t.widget<TextField>("login.usernameField").text, "mona");
        EXPECT_EQ(t.widget<TextField>("login.pwField").text, kPassword);
    }
}

TEST_F(LoginScreenTest, EachClickActsOnItsOwnReply) {
    // first is still used after the second click, so the fake must keep earlier requests where
    // they are. The requests are answered in order: the first reply shows the panel, and the
    // second opens the staff menu although the panel is up.
    RecordedRequest& first = submit();
    t.click("login.Login");
    RecordedRequest& second = t.fake.http.last();
    ASSERT_NE(&first, &second);
    answer(first, "Not match found!");
    EXPECT_TRUE(panelShown());
    answer(second, "41%a%Mona%0100%Centre");
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

TEST_F(LoginScreenTest, StayingSignedInIsOffByDefaultAndWhenOnIsSentLast) {
    const Dropdown& choice = t.widget<Dropdown>("login.StaySignedIn");
    EXPECT_EQ(choice.selected, 0);
    ASSERT_EQ(choice.options.size(), 2u);
    // Off is told by leaving the field out, not by sending 0.
    EXPECT_EQ(submit().fieldNames(), (std::vector<std::string>{"UserName", "Password"}));
    // The name and password typed by submit() are still in place, so a click alone sends them
    // again, now with the choice.
    t.select("login.StaySignedIn", login::kStayOn);
    t.click("login.Login");
    RecordedRequest& on = t.fake.http.last();
    EXPECT_EQ(on.fieldNames(), (std::vector<std::string>{"UserName", "Password", "StaySignedIn"}));
    EXPECT_EQ(on.field("StaySignedIn"), "1");
}

TEST_F(LoginScreenTest, AnAcceptedLoginAsksForTheDeviceCookieWithoutWaitingForIt) {
    answer(submit(), "41%s%Mona%0100%Centre");
    EXPECT_EQ(t.screen(), StudentHomeScreen);
    // The menu is already open although this request was given no reply.
    const auto asked = t.fake.http.to("Who_Am_I.php");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0]->abandoned);
    EXPECT_TRUE(asked[0]->fields.empty());
}

// A login turned down unchecked shows its own notice, never the wrong-password panel.
struct NoticeCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Ends the request the way the case needs; a function, because the busy case sets a body as
    // well.
    std::function<void(RecordedRequest&)> answer;
    const char* panel;
};

class LoginNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(LoginNotice, ShowsForThreeSecondsAndStoresNothing) {
    TestApp t;
    t.openScreen(LoginScreen);
    t.type("login.usernameField", "mona");
    t.type("login.pwField", kPassword);
    t.frames(1);
    t.click("login.Login");
    GetParam().answer(t.fake.http.last());
    t.frames(2);
    EXPECT_TRUE(t.widget<Panel>(GetParam().panel).shown());
    EXPECT_FALSE(t.widget<Panel>("login.ErrorPanel").shown());
    // The panel is up after about 2.9 s and gone after about 3.1 s, which brackets the three
    // seconds without tying the test to one frame.
    t.run(2.9);
    EXPECT_TRUE(t.widget<Panel>(GetParam().panel).shown());
    t.run(0.2);
    EXPECT_FALSE(t.widget<Panel>(GetParam().panel).shown());
    EXPECT_EQ(t.screen(), LoginScreen);
    EXPECT_EQ(t.app.user().id, 0);
    // A login turned down does not ask for the device cookie.
    EXPECT_TRUE(t.fake.http.to("Who_Am_I.php").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LoginNotice,
    ::testing::Values(NoticeCase{"slowed", [](RecordedRequest& r) { r.reply("Sign-in slowed"); },
                                 "login.SlowedPanel"},
                      NoticeCase{"busy",
                                 [](RecordedRequest& r) {
                                     r.body = "Server busy, try again.";
                                     r.failHttp(503);
                                 },
                                 "login.BusyPanel"}),
    [](const ::testing::TestParamInfo<NoticeCase>& p) { return std::string(p.param.name); });

TEST_F(LoginScreenTest, AnotherHttpFailureShowsNoNotice) {
    RecordedRequest& r = submit();
    // A body alone brings up no notice: with 401 neither panel opens, unlike the 503 above.
    r.body = "Not signed in.";
    r.failHttp(401);
    t.frames(2);
    EXPECT_FALSE(t.widget<Panel>("login.BusyPanel").shown());
    EXPECT_FALSE(t.widget<Panel>("login.SlowedPanel").shown());
}

TEST_F(LoginScreenTest, ForgotPasswordOpensRecovery) {
    t.click("login.Forgot_Password");
    t.frames(1);
    EXPECT_EQ(t.screen(), ForgotPasswordScreen);
}

TEST_F(LoginScreenTest, ThePasswordFieldIsMasked) {
    EXPECT_TRUE(t.widget<TextField>("login.pwField").masked);
    EXPECT_FALSE(t.widget<TextField>("login.usernameField").masked);
}

} // namespace
} // namespace sabora
