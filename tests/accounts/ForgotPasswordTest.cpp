/*
 * Drives the recovery screen through a fake network, from the identity check to the new password.
 * The Recovery fixture opens the screen for each test, and its helpers form a chain:
 * fillIdentity() types page one, verify() sends it, answer() replies and waits for the loading
 * overlay to go, and reachNewPasswordPage() runs all three ahead of change(). Tests then look at
 * the requests, the panels, the error text and the debug log. Time is counted in frames, so the
 * length of a notice is checked to the frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "screens/accounts/ForgotPassword.h"
#include "tests/accounts/AccountsTest.h"

namespace sabora {
namespace {

using test::framesUntil;
using test::neverLogged;
using test::RecordedRequest;
using test::TestApp;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The text the error label starts with; tests compare against it to see that a notice has put it
// back, or that a rule has left it alone.
constexpr const char* kInitialErrorText = "Please check what you entered.";

// Flattens a request to name and value pairs in their recorded order, so one comparison covers
// names, values, order and stray extra fields.
Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override { t.openScreen(ForgotPasswordScreen); }

    bool shown(const std::string& name) { return t.widget<Widget>(name).shown(); }
    bool enabled(const std::string& name) { return t.widget<Button>(name).interactable; }
    const std::string& errorText() { return t.widget<Label>("ForgotPassword.ErrorText").text; }

    void fillIdentity() {
        t.type("ForgotPassword.UserName", "mona_adel");
        t.type("ForgotPassword.sPhoneNumber", "01001234567");
        t.type("ForgotPassword.pPhoneNumber", "01112345678");
        // The leading space lets the tests show that the ID is sent as typed, not trimmed: the
        // requests of both pages are expected to carry it.
        t.type("ForgotPassword.ID", " 41");
        t.frames(1);
    }
    RecordedRequest& verify() {
        t.click("ForgotPassword.NextBtn");
        return t.fake.http.last();
    }
    // Waits up to ten frames, framesUntil's default limit, for the overlay to go. A failed ASSERT
    // here returns from this helper, not from the test that called it.
    void answer(RecordedRequest& request, const std::string& text) {
        request.reply(text);
        ASSERT_GT(framesUntil(t, [&] { return !shown("ForgotPassword.LoadingScreen"); }), 0);
    }
    void reachNewPasswordPage() {
        fillIdentity();
        answer(verify(), "VALID");
        // Drops the VALID line logged on the way, so tests that start here compare the log with
        // just what the new password causes.
        t.fake.log.lines.clear();
        ASSERT_TRUE(shown("ForgotPassword.ChangePassword"));
    }
    // Types the new password twice and clicks Confirm; the number of requests it sent.
    std::size_t change(const std::string& password, const std::string& confirmation) {
        // Counted before and after, because a refused password sends nothing and last() would
        // still give an earlier request.
        const std::size_t before = t.fake.http.count();
        t.type("ForgotPassword.NewPassword", password);
        t.type("ForgotPassword.ConfirmPassword", confirmation);
        t.frames(1);
        t.click("ForgotPassword.ConfirmBtn");
        return t.fake.http.count() - before;
    }

    TestApp t;
};

// --- The identity check ---

struct NextCase {
    const char* user;
    const char* student;
    const char* parent;
    const char* id;
    bool enabled;
};

class NextEnabling : public Recovery, public ::testing::WithParamInterface<NextCase> {};

// One character per field is enough, and the security question and its answer are left untouched:
// the button does not wait for them.
TEST_P(NextEnabling, NeedsTheFourIdentityFieldsOnly) {
    const NextCase c = GetParam();
    t.type("ForgotPassword.UserName", c.user);
    t.type("ForgotPassword.sPhoneNumber", c.student);
    t.type("ForgotPassword.pPhoneNumber", c.parent);
    t.type("ForgotPassword.ID", c.id);
    t.frames(1);
    EXPECT_EQ(enabled("ForgotPassword.NextBtn"), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Fields, NextEnabling,
                         ::testing::Values(NextCase{"m", "0", "0", "4", true},
                                           NextCase{"", "0", "0", "4", false},
                                           NextCase{"m", "", "0", "4", false},
                                           NextCase{"m", "0", "", "4", false},
                                           NextCase{"m", "0", "0", "", false}));

TEST_F(Recovery, VerifyPostsTheSixIdentityFieldsInOrder) {
    fillIdentity();
    t.type("ForgotPassword.SecurityQuestionAnswer", "Giza");
    RecordedRequest& request = verify();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/ForgotPassword.php");
    // No question chosen: the placeholder's text goes as it is.
    EXPECT_EQ(fieldsOf(request), (Fields{{"UserName", "mona_adel"},
                                         {"StudnetPhoneNuber", "01001234567"},
                                         {"ParentPhoneNuber", "01112345678"},
                                         {"ID", " 41"},
                                         {"SQ", "Select a security question"},
                                         {"SQA", "Giza"}}));
    EXPECT_TRUE(shown("ForgotPassword.LoadingScreen"));
}

TEST_F(Recovery, ValidMovesToTheNewPasswordPage) {
    fillIdentity();
    answer(verify(), "VALID");
    EXPECT_FALSE(shown("ForgotPassword.DataCheck"));
    EXPECT_TRUE(shown("ForgotPassword.ChangePassword"));
    EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{"VALID"});
}

TEST_F(Recovery, ErrorShowsThePanelForOneAndAHalfSeconds) {
    fillIdentity();
    answer(verify(), "ERROR");
    EXPECT_TRUE(shown("ForgotPassword.ErrorPanel"));
    // answer() has already run the frame that took the overlay away and brought the panel up, so
    // the 90 frames start after it: shown after 89 more, gone after the 90th.
    t.frames(test::kFramesOf1_5s - 1);
    EXPECT_TRUE(shown("ForgotPassword.ErrorPanel"));
    t.frames(1);
    EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
    EXPECT_EQ(errorText(), kInitialErrorText);
    EXPECT_TRUE(shown("ForgotPassword.DataCheck"));
    EXPECT_EQ(t.widget<TextField>("ForgotPassword.UserName").text, "mona_adel");
}

class OtherVerifyReply : public Recovery, public ::testing::WithParamInterface<const char*> {};

// A reply has to match VALID or ERROR exactly: a trailing newline, lower case, a leading space or
// a full stop makes it unknown. An unknown reply puts its own text in the log, an empty line for
// the empty reply, and leaves the identity page up without a panel.
TEST_P(OtherVerifyReply, IsOnlyLogged) {
    fillIdentity();
    answer(verify(), GetParam());
    t.frames(10);
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{GetParam()});
    EXPECT_TRUE(shown("ForgotPassword.DataCheck"));
    EXPECT_FALSE(shown("ForgotPassword.ChangePassword"));
    EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
}

INSTANTIATE_TEST_SUITE_P(Replies, OtherVerifyReply,
                         ::testing::Values("VALID\n", "valid", " ERROR", "ERROR.", ""));

TEST_F(Recovery, VerifyFailuresAreLoggedAndKeepThePage) {
    fillIdentity();
    // Both failures run on one page without retyping, so the second pass also shows that a failed
    // check can be sent again. The log is cleared so that each pass sees its own line.
    for (bool transport : {true, false}) {
        t.fake.log.lines.clear();
        RecordedRequest& request = verify();
        transport ? request.failTransport("Connection refused") : request.failHttp(429);
        t.frames(10);
        EXPECT_EQ(t.fake.log.lines,
                  std::vector<std::string>{transport ? "Connection refused" : "HTTP 429"});
        EXPECT_FALSE(shown("ForgotPassword.LoadingScreen"));
        EXPECT_TRUE(shown("ForgotPassword.DataCheck"));
        EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
    }
}

TEST_F(Recovery, ABusyServerIsSaidInThePanelWhichThenGetsItsWordsBack) {
    fillIdentity();
    RecordedRequest& request = verify();
    // Set before failHttp() ends the request. This 503 with a text shows that text in the panel,
    // where the 429 above is just logged.
    request.body = "Server busy, try again.";
    request.failHttp(503);
    t.frames(2);
    EXPECT_TRUE(shown("ForgotPassword.ErrorPanel"));
    EXPECT_EQ(errorText(), "Server busy, try again.");
    t.frames(test::kFramesOf1_5s);
    EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
    EXPECT_EQ(errorText(), kInitialErrorText);
    EXPECT_TRUE(shown("ForgotPassword.DataCheck"));
}

// --- The new password ---

struct ConfirmCase {
    const char* password;
    const char* confirmation;
    bool enabled;
};

class ConfirmEnabling : public Recovery, public ::testing::WithParamInterface<ConfirmCase> {};

// With a and b the fields differ and the button is still enabled: it asks for text in both, and
// the match is judged on the click.
TEST_P(ConfirmEnabling, NeedsBothPasswordFields) {
    t.type("ForgotPassword.NewPassword", GetParam().password);
    t.type("ForgotPassword.ConfirmPassword", GetParam().confirmation);
    t.frames(1);
    EXPECT_EQ(enabled("ForgotPassword.ConfirmBtn"), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Fields, ConfirmEnabling,
                         ::testing::Values(ConfirmCase{"", "", false}, ConfirmCase{"a", "", false},
                                           ConfirmCase{"", "a", false},
                                           ConfirmCase{"a", "b", true}));

// What a click on Confirm leads to: Panel is a refusal that shows the panel but leaves its text as
// it was, while TooShort and Mismatch set texts of their own.
enum class Outcome { TooShort, Panel, Mismatch, Sent };

struct ChangeCase {
    const char* password;
    const char* confirmation;
    Outcome outcome;
};

class ChangeRule : public Recovery, public ::testing::WithParamInterface<ChangeCase> {};

// Length comes first, then the make-up of the password, then the match. So abc12 with other is
// TooShort, not Mismatch, and a space and 123456 with other give Panel. Six letters or six digits
// alone are refused, abc123 passes, and so do the eleven digits of 12345678901. A sent password
// logs TMAM GEDAN before a reply arrives; a refused one logs nothing.
TEST_P(ChangeRule, TheRulesInTheirOrder) {
    const ChangeCase c = GetParam();
    reachNewPasswordPage();
    const std::size_t sent = change(c.password, c.confirmation);
    t.frames(1);
    EXPECT_EQ(sent, c.outcome == Outcome::Sent ? 1u : 0u);
    EXPECT_EQ(shown("ForgotPassword.ErrorPanel"), c.outcome != Outcome::Sent);
    EXPECT_EQ(errorText(), c.outcome == Outcome::Mismatch   ? "Passwords do not match!"
                           : c.outcome == Outcome::TooShort ? ForgotPassword::kRule
                                                            : kInitialErrorText);
    EXPECT_EQ(t.fake.log.lines, c.outcome == Outcome::Sent ? std::vector<std::string>{"TMAM GEDAN"}
                                                           : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Passwords, ChangeRule,
                         ::testing::Values(ChangeCase{"abc12", "abc12", Outcome::TooShort},
                                           ChangeCase{"abc12", "other", Outcome::TooShort},
                                           ChangeCase{"abcdef", "abcdef", Outcome::Panel},
                                           ChangeCase{"123456", "123456", Outcome::Panel},
                                           ChangeCase{"-123456", "-123456", Outcome::Panel},
                                           ChangeCase{" 123456", "other", Outcome::Panel},
                                           ChangeCase{"12345678901", "12345678901", Outcome::Sent},
                                           ChangeCase{"abc123", "abc123", Outcome::Sent},
                                           ChangeCase{"abc123", "abc124", Outcome::Mismatch}));

TEST_F(Recovery, ANewPasswordGoesWithThePageOneIdAndStaysOnThePage) {
    reachNewPasswordPage();
    ASSERT_EQ(change("n3wpass", "n3wpass"), 1u);
    RecordedRequest& request = t.fake.http.last();
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/ChangePassword.php");
    // The ID is the one typed on page one, space included; the confirmation is not sent.
    EXPECT_EQ(fieldsOf(request), (Fields{{"Password", "n3wpass"}, {"ID", " 41"}}));
    EXPECT_TRUE(shown("ForgotPassword.LoadingScreen"));
    answer(request, "Password changed");
    EXPECT_EQ(t.fake.log.lines, (std::vector<std::string>{"TMAM GEDAN", "Password changed"}));
    EXPECT_TRUE(shown("ForgotPassword.ChangePassword"));
    EXPECT_EQ(t.screen(), ForgotPasswordScreen);
    EXPECT_TRUE(neverLogged(t, "n3wpass"));
}

TEST_F(Recovery, AFailedChangeLogsTheErrorText) {
    reachNewPasswordPage();
    ASSERT_EQ(change("n3wpass", "n3wpass"), 1u);
    t.fake.http.last().failHttp(403);
    t.frames(3);
    // TMAM GEDAN comes from the sending, so it stands before the failure and says nothing of the
    // outcome.
    EXPECT_EQ(t.fake.log.lines, (std::vector<std::string>{"TMAM GEDAN", "HTTP 403"}));
    EXPECT_FALSE(shown("ForgotPassword.LoadingScreen"));
    EXPECT_TRUE(shown("ForgotPassword.ChangePassword"));
}

// A change that failed must not look done: the outcome stays in the panel for two seconds.
TEST_F(Recovery, TheOutcomeOfAChangeIsShownForTwoSeconds) {
    struct Case {
        std::function<void(RecordedRequest&)> answer;
        const char* shown;
    };
    // The 400 and 403 texts are the same with or without a reason phrase, while the 500 text shows
    // the phrase when there is one. The body of the 503 takes the place of the code, and an answer
    // that is not understood is told as uncertain, not as a failure.
    const Case cases[] = {
        {[](RecordedRequest& r) { r.reply("Password changed."); }, "Password changed."},
        {[](RecordedRequest& r) { r.failHttp(403); },
         "The password was not changed: the check of your details has run out or was used. "
         "Start again."},
        {[](RecordedRequest& r) { r.failHttp(403, "Forbidden"); },
         "The password was not changed: the check of your details has run out or was used. "
         "Start again."},
        {[](RecordedRequest& r) { r.failHttp(400); },
         "The password was not changed: the server did not accept it."},
        {[](RecordedRequest& r) { r.failHttp(400, "Bad Request"); },
         "The password was not changed: the server did not accept it."},
        {[](RecordedRequest& r) { r.failHttp(500); }, "The password was not changed (HTTP 500)."},
        {[](RecordedRequest& r) { r.failHttp(500, "Internal Server Error"); },
         "The password was not changed (HTTP 500 Internal Server Error)."},
        {[](RecordedRequest& r) {
             r.body = "Server busy, try again.";
             r.failHttp(503);
         },
         "The password was not changed: Server busy, try again."},
        {[](RecordedRequest& r) { r.failTransport("Connection refused"); },
         "The password was not changed: the server could not be reached."},
        {[](RecordedRequest& r) { r.reply("<html>"); },
         "The password may not have been changed: the server's answer was not understood."},
    };
    reachNewPasswordPage();
    for (const Case& c : cases) {
        ASSERT_EQ(change("n3wpass", "n3wpass"), 1u);
        c.answer(t.fake.http.last());
        ASSERT_GT(framesUntil(t, [&] { return shown("ForgotPassword.ErrorPanel"); }), 0);
        EXPECT_EQ(errorText(), c.shown);
        // Starts from the frame in which the panel came up, so the result is the length of the
        // notice: 120 frames for two seconds. The limit of 1000 lets a notice that stays too long
        // report its real count, up to that limit, instead of -1.
        EXPECT_EQ(framesUntil(
                      t, [&] { return !shown("ForgotPassword.ErrorPanel"); }, 1000),
                  test::kFramesOf2s)
            << c.shown;
        EXPECT_EQ(errorText(), kInitialErrorText);
    }
}

TEST_F(Recovery, AFaultShowsThePanelForOneAndAHalfSeconds) {
    reachNewPasswordPage();
    change("abc123", "abc124");
    // The click belongs to the next frame, and the wait counts that frame: 90 frames in all.
    t.frames(test::kFramesOf1_5s - 1);
    EXPECT_TRUE(shown("ForgotPassword.ErrorPanel"));
    t.frames(1);
    EXPECT_FALSE(shown("ForgotPassword.ErrorPanel"));
}

TEST_F(Recovery, AfterAMismatchTheOtherFaultsShowTheMismatchText) {
    reachNewPasswordPage();
    change("abc123", "abc124");
    t.frames(test::kFramesOf1_5s + 1);
    ASSERT_FALSE(shown("ForgotPassword.ErrorPanel"));
    // The refusal of a letters-only password opens the panel without writing a text, so the label
    // still holds what the mismatch wrote; closing the panel did not put the first text back.
    change("abcdef", "abcdef");
    t.frames(1);
    EXPECT_TRUE(shown("ForgotPassword.ErrorPanel"));
    EXPECT_EQ(errorText(), "Passwords do not match!");
}

TEST_F(Recovery, BothNewPasswordFieldsAreMasked) {
    EXPECT_TRUE(t.widget<TextField>("ForgotPassword.NewPassword").masked);
    EXPECT_TRUE(t.widget<TextField>("ForgotPassword.ConfirmPassword").masked);
}

} // namespace
} // namespace sabora
