// The admin commands as scripts outside the repo call them: exact spellings, errors with a
// message and a non-zero status, secrets and texts from standard input.
#include "StoreTest.h"

#include "server/admin/BenchSeed.h"
#include "tests/support/ChildProcess.h"

#include <set>
#include <sstream>

namespace sabora::test {
namespace {

// Runs the admin commands with given arguments and standard input, then checks the status, the
// error text and what the store holds. Snapshots serve in two ways: equal ones show that a command
// changed nothing, and searching one shows that a password, code or token is not kept in plain
// text. Accounts made by a command are then used through a Browser, so the command is tested
// together with the sign-in that depends on it. The benchmark seed is called directly with its own
// streams, and its sessions are read back from the file it writes.
class AdminTest : public StoreTest {};

TEST_P(AdminTest, BadInputIsAClearErrorAndChangesNothing) {
    // Has to exist before the cases run: one expects "already exists", and others name this
    // teacher so that the check reaches the password or the count.
    server().addTeacher("Teacher_Alpha", "Physics");
    const std::string before = server().snapshot();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message; // part of the error text
    };
    // Most cases are wrong in one place, so the message can be pinned to it. "T%1" is refused
    // because the percent sign separates the parts of a reply, and "3x" must not be read as 3.
    // Empty standard input stands for a password that was never given.
    const Case cases[] = {
        {{}, "", "no command given"},
        {{"fly"}, "", "unknown command fly"},
        {{"add-teacher", "--name", "Teacher_Alpha", "--subject", "Physics"}, "", "already exists"},
        {{"add-teacher", "--name", "Teacher Alpha", "--subject", "Physics"}, "", "wire form"},
        {{"add-teacher", "--name", "T%1", "--subject", "Physics"}, "", "wire form"},
        {{"add-teacher", "--name", "X"}, "", "needs --subject"},
        {{"add-teacher", "--name", "X", "--subject", "S", "--colour", "red"}, "", "unknown option"},
        {{"add-staff", "--username", "u", "--name", "N", "--teacher", "Nobody"},
         "pass1234\n",
         "no teacher named Nobody"},
        {{"add-staff", "--username", "u", "--name", "N", "--teacher", "Teacher_Alpha"},
         "123456\n",
         "password"},
        {{"add-staff", "--username", "u", "--name", "N", "--teacher", "Teacher_Alpha"},
         "",
         "password"},
        {{"issue-codes", "--teacher", "Teacher_Alpha", "--count", "0"}, "", "--count"},
        {{"issue-codes", "--teacher", "Teacher_Alpha", "--count", "3x"}, "", "--count"},
        {{"issue-codes", "--teacher", "Nobody", "--count", "3"}, "", "no teacher"},
        {{"set-timetable", "--teacher", "Nobody"}, "x", "no teacher"},
        {{"set-contacts"}, "x", "needs --teacher"},
        {{"add-video", "--teacher", "Teacher_Alpha", "--name", "", "--url", "u"}, "", "--name"},
        {{"demo", "--now"}, "", "unknown option"},
    };
    for (const Case& c : cases) {
        const auto r = server().admin(c.args, c.input);
        // The first case has no arguments, and args[0] on an empty vector would be undefined.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_NE(r.status, 0) << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    }
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(AdminTest, StaffPasswordComesFromStandardInput) {
    server().addTeacher("Teacher_Alpha", "Physics");
    // The input ends in "\r\n", yet the login below sends "amal2025" alone: the line ending must
    // not become part of the password.
    const auto r = server().admin(
        {"add-staff", "--username", "amal", "--name", "Amal Fathy", "--teacher", "Teacher_Alpha"},
        "amal2025\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Browser b = server().browser();
    const Reply login =
        b.post("/Verify_Credentials.php", {{"UserName", "amal"}, {"Password", "amal2025"}});
    // The "a" marks a staff account, where a student's reply has "s".
    EXPECT_NE(login.body.find("%a%Amal Fathy%"), std::string::npos) << login.body;
    // The name of the hash has to be in the store and the password must not be; the first check
    // shows that a hash was really written.
    EXPECT_NE(server().snapshot().find("argon2id"), std::string::npos);
    EXPECT_EQ(server().snapshot().find("amal2025"), std::string::npos);
}

TEST_P(AdminTest, IssuedCodesAreDistinctAndStoredOnlyAsHashes) {
    server().addTeacher("Teacher_Alpha", "Physics");
    const auto codes = server().issueCodes("Teacher_Alpha", 50);
    ASSERT_EQ(codes.size(), 50u);
    // A set drops duplicates, so a size of 50 means that no code was issued twice.
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), 50u);
    const std::string stored = server().snapshot();
    for (const std::string& c : codes)
        EXPECT_EQ(stored.find(c), std::string::npos) << c;
}

TEST_P(AdminTest, DemoLoadsOnceAndItsAccountsWork) {
    const auto first = server().admin({"demo"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string loaded = server().snapshot();
    // A second run must report success and still leave the store exactly as it was, so a script
    // may repeat the command.
    EXPECT_EQ(server().admin({"demo"}).status, 0);
    EXPECT_EQ(server().snapshot(), loaded);

    Browser student = server().browser();
    const Reply login = student.post("/Verify_Credentials.php",
                                     {{"UserName", "demo.student"}, {"Password", "student123"}});
    // "1001%s%" is seven characters long, hence the 7. ASSERT, since the requests below need this
    // session.
    ASSERT_EQ(login.body.substr(0, 7), "1001%s%");
    // The reply gives the marks in the order asked, four quizzes and then the exam. In the year's
    // reply further down, a "$" ends each of ten months and a missing mark is an empty part:
    // "10%9%%10%48" has no third quiz, and "%%%%" is a month without marks.
    EXPECT_EQ(student
                  .post("/Student_Mode.php", {{"Quiz1", "Quiz1_1"},
                                              {"Quiz2", "Quiz1_2"},
                                              {"Quiz3", "Quiz1_3"},
                                              {"Quiz4", "Quiz1_4"},
                                              {"Exam", "Monthly_Exam_1"},
                                              {"ID", "1001"},
                                              {"Teacher", "Teacher_Alpha"}})
                  .body,
              "8%9%7%10%45");
    // Every month at once: six months with marks around the fifth, which has none.
    EXPECT_EQ(
        student.post("/Get_All_Marks.php", {{"ID", "1001"}, {"Teacher", "Teacher_Alpha"}}).body,
        "8%9%7%10%45$6%9%8%9%41$5%7%6%8%34$7%8%9%8%39$%%%%$9%8%10%9%46$10%9%%10%48$"
        "%%%%$%%%%$%%%%$");
    EXPECT_EQ(student
                  .post("/Check_Code.php",
                        {{"Code", "DEMO1"}, {"Teacher", "Omar_Hassan"}, {"ID", "1001"}})
                  .body,
              "Teacher linked.");
    // Every teacher of the app's catalogue is there under its subject.
    EXPECT_EQ(student.post("/Get_Our_Teachers.php", {{"subj", "Applied Mathematics"}}).body,
              "Laila_Samir");
    Browser staff = server().browser();
    EXPECT_NE(
        staff
            .post("/Verify_Credentials.php", {{"UserName", "demo.staff"}, {"Password", "staff123"}})
            .body.find("%a%"),
        std::string::npos);
}

// The load benchmark's school: each seeded session signs in as its own student alone, who reads
// a year of marks; a second seed adds students after the first.
TEST_P(AdminTest, BenchSeedGivesEachStudentASessionOfTheirOwn) {
    // The demo comes first because the seeded students are read below as students of its
    // Teacher_Alpha.
    ASSERT_EQ(server().admin({"demo"}).status, 0);
    TempDir dir;
    const std::string tokens = dir.path() + "/tokens";
    // Calls the seed with fresh streams each time and returns its exit status. Both good runs name
    // the same token file.
    auto seed = [&](const std::string& count) {
        std::istringstream in;
        std::ostringstream out, err;
        return server::runBenchSeed(server().db(), server().passwords(), server().clock(),
                                    {"bench-seed", "--students", count, "--tokens", tokens},
                                    server::AdminIo{in, out, err});
    };
    // Bad counts go before the good ones, so the three lines expected below also show that a
    // refused run added none.
    for (const char* bad : {"0", "x", "-3"})
        EXPECT_EQ(seed(bad), 2) << bad;
    ASSERT_EQ(seed("2"), 0);
    ASSERT_EQ(seed("1"), 0);
    std::istringstream lines(readFile(tokens));
    std::vector<std::pair<std::string, std::string>> seeded;
    std::string id, token;
    // Each line holds an id and a token with white space between. Three pairs after runs of 2 and
    // 1 show that the second run adds to the file instead of replacing it.
    while (lines >> id >> token)
        seeded.emplace_back(id, token);
    ASSERT_EQ(seeded.size(), 3u);
    EXPECT_EQ(std::set<std::string>({seeded[0].first, seeded[1].first, seeded[2].first}).size(),
              3u);
    // Sets the token as the cookie of a new browser without signing in, so the session can only
    // come from the seed.
    auto marks = [&](const std::string& session, const std::string& studentId) {
        Browser b = server().browser();
        b.setCookie("sabora_session=" + session);
        return b.post("/Student_Mode.php", {{"Quiz1", "Quiz3_1"},
                                            {"Quiz2", "Quiz3_2"},
                                            {"Quiz3", "Quiz3_3"},
                                            {"Quiz4", "Quiz3_4"},
                                            {"Exam", "Monthly_Exam_3"},
                                            {"ID", studentId},
                                            {"Teacher", "Teacher_Alpha"}});
    };
    for (const auto& [studentId, session] : seeded) {
        const Reply own = marks(session, studentId);
        ASSERT_EQ(own.status, 200) << own.body;
        // Four separators make five marks. No two may stand side by side, as they would around a
        // quiz without a mark.
        EXPECT_EQ(std::count(own.body.begin(), own.body.end(), '%'), 4) << own.body;
        EXPECT_EQ(own.body.find("%%"), std::string::npos) << own.body;
        // Asks for another seeded student's marks: the first student tries the second's id and the
        // others try the first's. The session is valid, so the answer is 403 and not 401.
        EXPECT_EQ(
            marks(session, seeded[0].first == studentId ? seeded[1].first : seeded[0].first).status,
            403);
    }
    // Only the hash of a token is stored.
    EXPECT_EQ(server().snapshot().find(seeded[0].second), std::string::npos);
}

SABORA_ON_EVERY_STORE(AdminTest);

} // namespace
} // namespace sabora::test
