// Registration, login with its guessing limit, and password recovery with its one-time grant.
#include "StoreTest.h"

namespace sabora::test {
namespace {

// Drives the account endpoints through browsers of a test server, compares most replies word for
// word, and moves the server's clock by hand to cross the time limits. registrationFields and
// identity describe the same student, so a test registers with one and recovers with the other. A
// Browser keeps its own cookie, so reusing one or asking for a new one decides whether two
// requests share a session. Recovery has a fixed order: /ForgotPassword.php must answer VALID
// before /ChangePassword.php is accepted from that browser. Snapshots and the count of hash runs
// show what a reply does not.
class AccountsTest : public StoreTest {};

// Returns the whole reply because a refused login is told by its body. The browser comes by
// reference, so the session cookie stays with the caller for later requests.
Reply login(Browser& b, const std::string& user, const std::string& password) {
    return b.post("/Verify_Credentials.php", {{"UserName", user}, {"Password", password}});
}

// The values must equal what registrationFields gives "mona", or no recovery here would be VALID.
// The spellings of the keys are what the endpoint is sent, so they stay as they are. Order counts
// too: a test below changes the student's phone number by its position, 1.
Fields identity(std::int64_t id) {
    return {{"UserName", "mona"},
            {"StudnetPhoneNuber", "01012345678"},
            {"ParentPhoneNuber", "01087654321"},
            {"ID", std::to_string(id)},
            {"SQ", "First school?"},
            {"SQA", "Nile"}};
}

TEST_P(AccountsTest, RegisteredStudentLogsInWithTheIdSentAndASessionCookie) {
    Browser b = server().browser();
    const Reply reg = b.post("/registration.php", registrationFields("mona", 417));
    EXPECT_EQ(reg.status, 200);
    // An empty body is what success looks like: a refused registration is also answered 200, but
    // with a sentence.
    EXPECT_EQ(reg.body, "");
    const Reply r = login(b, "mona", "secret123");
    EXPECT_EQ(r.status, 200);
    // The parts between the percent signs are the id that was sent, "s" for a student, the name,
    // the student's phone number and the centre.
    EXPECT_EQ(r.body, "417%s%Student mona%01012345678%Nasr City");
    // HttpOnly keeps the cookie out of reach of scripts in the page.
    EXPECT_NE(r.setCookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(r.setCookie.find("sabora_session="), std::string::npos);
}

TEST_P(AccountsTest, IdSentIsUsedWhenFreeElseAFreeOneWithinThirtyTwoBits) {
    struct Case {
        const char* user;
        int wanted;
        std::int64_t given;
    };
    // The cases run in order on one store, so each depends on those before it. "second" finds 7
    // taken and gets 8. "top" takes the largest signed 32-bit number, after which nothing higher
    // can be given: "two" finds 1 taken and gets the gap at 2, and "three" finds 7 taken and gets
    // 3, since 1 and 2 are used by then.
    const Case cases[] = {
        {"first", 7, 7}, {"second", 7, 8}, {"top", 2147483647, 2147483647},
        {"one", 1, 1},   {"two", 1, 2},    {"three", 7, 3}, // past the top: first gap
    };
    for (const Case& c : cases)
        EXPECT_EQ(server().student(c.user, c.wanted).second, c.given) << c.user;
}

TEST_P(AccountsTest, OtherLocationBecomesTheCentreAndBranchMayBeLeftOut) {
    Fields f = registrationFields("omar", 12);
    // Erasing moves the later fields down by one, so the two lines below, which replace whole
    // fields at 7 and 8, count positions after the erase. A change in the order of
    // registrationFields has to be followed here.
    f.erase(f.begin() + 7); // no "Branch" for a year without branches
    f[7] = {"Location", "Other"};
    f[8] = {"Other_Location", "Heliopolis"};
    Browser b = server().browser();
    EXPECT_EQ(b.post("/registration.php", f).body, "");
    EXPECT_EQ(login(b, "omar", "secret123").body, "12%s%Student omar%01012345678%Heliopolis");
}

TEST_P(AccountsTest, RegistrationRefusalsAreOneShortTextAndCreateNothing) {
    server().student("taken");
    // Taken once "taken" exists, so the comparison at the end covers the refused attempts alone.
    const std::string before = server().snapshot();
    struct Case {
        const char* field;
        std::string value;
        const char* expected;
    };
    // Each case spoils one field of a good form. The name is one character past the limit of 100.
    // "abcdef" is long enough but has no digit, "-123456" has digits and length but reads as a
    // number, and "ab1" has a digit but only three characters.
    const Case cases[] = {
        {"User_Name", "taken", "This user name is already taken."},
        {"Name", std::string(101, 'x'), "Name is too long (at most 100 characters)."},
        {"Name", "", "Name is required."},
        {"Password", "abcdef",
         "The password needs at least 6 characters, a digit, and must "
         "not be a number."},
        {"Password", "-123456",
         "The password needs at least 6 characters, a digit, and must "
         "not be a number."},
        {"Password", "ab1",
         "The password needs at least 6 characters, a digit, and must not "
         "be a number."},
    };
    for (const Case& c : cases) {
        Fields f = registrationFields("newcomer");
        for (auto& [k, v] : f)
            if (k == c.field)
                v = c.value;
        const Reply r = server().browser().post("/registration.php", f);
        EXPECT_EQ(r.status, 200) << c.field;
        EXPECT_EQ(r.body, c.expected) << c.field;
    }
    // A form without one of its fields is answered 400, unlike a bad value, which gets 200 and a
    // sentence for the user.
    Fields missing = registrationFields("newcomer");
    missing.pop_back(); // no "ID"
    EXPECT_EQ(server().browser().post("/registration.php", missing).status, 400);
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(AccountsTest, LookAlikeUserNamesAreTheSameNameOrRefused) {
    server().student("demo.student");
    constexpr const char* kTaken = "This user name is already taken.";
    constexpr const char* kInvisible =
        "User name may hold no control, invisible or blank characters but spaces.";
    constexpr const char* kOneAlphabet = "User name must be written in one alphabet.";
    // Case and blanks at the ends, a tab included, do not make a new name, and a name of blanks
    // alone counts as missing. In these literals a hex escape swallows every hex digit after it,
    // so a letter from a to f straight after one would need the string split in two.
    const std::pair<std::string, const char*> cases[] = {
        {"DEMO.STUDENT", kTaken},
        {" demo.student", kTaken},
        {"demo.student ", kTaken},
        {"Demo.Student\t", kTaken},
        {"demo.stud\xD0\xB5nt", kOneAlphabet},    // a Cyrillic "e"
        {"demo.student\xE2\x80\x8B", kInvisible}, // a zero-width space
        {"demo\xC2\xADstudent", kInvisible},      // a soft hyphen
        {"demo.\x07student", kInvisible},
        {"   ", "User name is required."},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(server().browser().post("/registration.php", registrationFields(name)).body,
                  expected)
            << name;
    // One alphabet other than the Latin one is a name like any other.
    EXPECT_EQ(server()
                  .browser()
                  .post("/registration.php", registrationFields("\xD0\xBC\xD0\xBE\xD0\xBD\xD0\xB0"))
                  .body,
              "");
    // Sign-in has to fold names as registration does: the blanks and capitals here still lead to
    // demo.student.
    Browser b = server().browser();
    EXPECT_NE(login(b, " Demo.STUDENT ", "secret123").body, "Not match found!");
}

// Hashing a password is costly by design, so a form that will be refused anyway must be turned
// down before that work starts.
TEST_P(AccountsTest, RefusedRegistrationHashesNothing) {
    server().student("taken");
    Fields missingId = registrationFields("newcomer");
    missingId.pop_back();
    Fields badPassword = registrationFields("newcomer");
    // Position 11 is the password in registrationFields, and 10, used in the message below, is the
    // user name.
    badPassword[11].second = "abcdef";
    for (const Fields& f : {registrationFields("taken"), missingId, badPassword}) {
        // Read again for each form, so hashing done for "taken" or an earlier form is not counted.
        const std::uint64_t before = server().passwords().runs();
        server().browser().post("/registration.php", f);
        EXPECT_EQ(server().passwords().runs(), before) << f[10].second;
    }
}

// One text for both cases, so the reply does not tell whether the user name exists.
TEST_P(AccountsTest, WrongPasswordOrUnknownUserIsTheNegativeWord) {
    server().student("mona");
    Browser b = server().browser();
    EXPECT_EQ(login(b, "mona", "wrong123").body, "Not match found!");
    EXPECT_EQ(login(b, "nobody", "secret123").body, "Not match found!");
    // A refused login must leave no session behind.
    EXPECT_EQ(b.cookie(), "");
}

TEST_P(AccountsTest, TenFailedLoginsBlockTheUserNameUntilTheWindowPasses) {
    server().student("mona");
    Browser b = server().browser();
    // ASSERT, because the checks below mean nothing unless all ten guesses were counted as
    // failures.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(login(b, "mona", "guess" + std::to_string(i)).body, "Not match found!");
    // Blocked: the right password too, in words that tell it from a wrong one.
    EXPECT_EQ(login(b, "mona", "secret123").body, "Sign-in slowed");
    // 14 minutes is 840 seconds and still inside the window; the 61 seconds below make 901, one
    // past 15 minutes. The two tries refused in between do not keep the name blocked.
    server().clock().advance(14 * 60);
    EXPECT_EQ(login(b, "mona", "secret123").body, "Sign-in slowed");
    server().clock().advance(60 + 1);
    EXPECT_NE(login(b, "mona", "secret123").body, "Not match found!");
}

// Timing must not tell which accounts exist: every refusal checks one hash, known name or not.
TEST_P(AccountsTest, EveryRefusedLoginOrRecoveryCostsOneHashCheck) {
    const std::int64_t id = server().student("mona").second;
    std::vector<std::pair<std::string, Fields>> refused{
        {"/Verify_Credentials.php", {{"UserName", "mona"}, {"Password", "wrong123"}}},
        {"/Verify_Credentials.php", {{"UserName", "nobody"}, {"Password", "wrong123"}}},
    };
    // Adds one form for each identity field, with an "x" put after that field's value. With the
    // two logins above that makes eight refusals, among them an unknown user name and an ID that
    // is no longer a number.
    for (std::size_t i = 0; i < identity(id).size(); ++i) {
        Fields f = identity(id);
        f[i].second += "x";
        refused.emplace_back("/ForgotPassword.php", f);
    }
    for (const auto& [path, form] : refused) {
        const std::uint64_t before = server().passwords().runs();
        const Reply r = server().browser().post(path, form);
        EXPECT_TRUE(r.body == "ERROR" || r.body == "Not match found!") << r.body;
        // Exactly one: no run would answer faster and two slower, and either would set that case
        // apart from the others.
        EXPECT_EQ(server().passwords().runs() - before, 1u) << path << " " << form.front().second;
    }
}

TEST_P(AccountsTest, SessionsRunOut) {
    auto [b, id] = server().student("mona");
    // With no teachers listed the request needs little but a live session, so the change from 200
    // to 401 comes from the clock alone.
    const Fields f{{"ID", std::to_string(id)}, {"NumOfTeachers", "0"}};
    EXPECT_EQ(b.post("/GetTeachers.php", f).status, 200);
    server().clock().advance(13 * 3600);
    EXPECT_EQ(b.post("/GetTeachers.php", f).status, 401);
}

TEST_P(AccountsTest, ForgotPasswordIsValidOnlyWhenEveryFieldMatches) {
    auto [s, id] = server().student("mona");
    // The unspoilt form goes first, which proves that each ERROR below comes from the one field
    // that was changed.
    EXPECT_EQ(server().browser().post("/ForgotPassword.php", identity(id)).body, "VALID");
    for (std::size_t i = 0; i < identity(id).size(); ++i) {
        Fields f = identity(id);
        f[i].second += "x";
        EXPECT_EQ(server().browser().post("/ForgotPassword.php", f).body, "ERROR") << f[i].first;
    }
}

// A phone types Arabic-Indic digits as readily as ASCII ones; the number is the same whichever
// keyboard registered it and whichever recovers.
TEST_P(AccountsTest, ForgotPasswordReadsThePhoneNumbersInAnyDigits) {
    Fields f = registrationFields("mona", 77);
    // The student's number is registered in Arabic-Indic digits (from U+0660) and the parent's in
    // the extended set (from U+06F0). They spell 01012345678 and 01087654321, the numbers identity
    // sends in ASCII.
    for (auto& [name, value] : f) {
        if (name == "Student_Mobile")
            value = "\u0660\u0661\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668";
        if (name == "Parent_Mobile")
            value = "\u06F0\u06F1\u06F0\u06F8\u06F7\u06F6\u06F5\u06F4\u06F3\u06F2\u06F1";
    }
    ASSERT_EQ(server().browser().post("/registration.php", f).body, "");
    EXPECT_EQ(server().browser().post("/ForgotPassword.php", identity(77)).body, "VALID");
    Fields typedInArabic = identity(77);
    typedInArabic[1].second = "\u0660\u0661\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668";
    EXPECT_EQ(server().browser().post("/ForgotPassword.php", typedInArabic).body, "VALID");
    // The last digit is 9 instead of 8, which shows that the digits are compared by value and not
    // just skipped as unknown characters.
    Fields wrongDigit = identity(77);
    wrongDigit[1].second = "\u0660\u0661\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0669";
    EXPECT_EQ(server().browser().post("/ForgotPassword.php", wrongDigit).body, "ERROR");
}

TEST_P(AccountsTest, ResetGrantAllowsOneChangeForThatIdInThatSession) {
    auto [s, id] = server().student("mona");
    auto [other, otherId] = server().student("other");
    Browser b = server().browser();
    ASSERT_EQ(b.post("/ForgotPassword.php", identity(id)).body, "VALID");
    const Fields change{{"Password", "newpass42"}, {"ID", std::to_string(id)}};
    // Another session, or the same session for another id, has no grant.
    EXPECT_EQ(server().browser().post("/ChangePassword.php", change).status, 403);
    // A 403 here leaves the grant for the first id in place; the change further down still
    // succeeds with it.
    EXPECT_EQ(
        b.post("/ChangePassword.php", {{"Password", "newpass42"}, {"ID", std::to_string(otherId)}})
            .status,
        403);
    // The server checks the password rules again, without using up the grant.
    EXPECT_EQ(
        b.post("/ChangePassword.php", {{"Password", "123456"}, {"ID", std::to_string(id)}}).status,
        400);
    // The accepted change uses the grant up, so the same browser is refused with 403 on its next
    // try.
    EXPECT_EQ(b.post("/ChangePassword.php", change).status, 200);
    EXPECT_EQ(b.post("/ChangePassword.php", {{"Password", "again42x"}, {"ID", std::to_string(id)}})
                  .status,
              403);
    // Signs in from a new browser, so the old password's refusal and the new one's success owe
    // nothing to the recovery session.
    Browser fresh = server().browser();
    EXPECT_EQ(login(fresh, "mona", "secret123").body, "Not match found!");
    EXPECT_NE(login(fresh, "mona", "newpass42").body, "Not match found!");
}

TEST_P(AccountsTest, PasswordChangeEndsTheAccountsOtherSessionsAndEveryGrant) {
    auto [signedIn, id] = server().student("mona");
    auto [survivor, survivorId] = server().student("other");
    Browser first = server().browser();
    Browser second = server().browser();
    // Two browsers each hold a grant for the same account, so a change made through the first can
    // be seen to cancel the second's.
    ASSERT_EQ(first.post("/ForgotPassword.php", identity(id)).body, "VALID");
    ASSERT_EQ(second.post("/ForgotPassword.php", identity(id)).body, "VALID");
    EXPECT_EQ(
        first.post("/ChangePassword.php", {{"Password", "newpass42"}, {"ID", std::to_string(id)}})
            .status,
        200);
    const Fields none{{"ID", std::to_string(id)}, {"NumOfTeachers", "0"}};
    // 401 means that the session itself is gone; the 403 below means that the second browser's
    // grant is.
    EXPECT_EQ(signedIn.post("/GetTeachers.php", none).status, 401);
    EXPECT_EQ(
        second.post("/ChangePassword.php", {{"Password", "again42x"}, {"ID", std::to_string(id)}})
            .status,
        403);
    EXPECT_EQ(
        survivor
            .post("/GetTeachers.php", {{"ID", std::to_string(survivorId)}, {"NumOfTeachers", "0"}})
            .status,
        200);
    // The ended sessions' records of when they started go with them; the other account's stay.
    const auto starts = [&](std::int64_t account) {
        return server().db().read([&](server::Connection& c) {
            return c.exec("SELECT token_hash FROM session_starts WHERE account_id = $1", {account})
                .rows.size();
        });
    };
    EXPECT_EQ(starts(id), 0u);
    EXPECT_EQ(starts(survivorId), 1u);
}

TEST_P(AccountsTest, ResetGrantRunsOutAfterTenMinutes) {
    auto [s, id] = server().student("mona");
    Browser b = server().browser();
    ASSERT_EQ(b.post("/ForgotPassword.php", identity(id)).body, "VALID");
    // 601 seconds, one past the limit. The form is otherwise one that would be accepted, so only
    // the grant's age can cause the 403.
    server().clock().advance(10 * 60 + 1);
    EXPECT_EQ(b.post("/ChangePassword.php", {{"Password", "newpass42"}, {"ID", std::to_string(id)}})
                  .status,
              403);
}

SABORA_ON_EVERY_STORE(AccountsTest);

} // namespace
} // namespace sabora::test
