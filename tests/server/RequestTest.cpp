// Whatever arrives: SQL-shaped text is stored and read back as text, bodies past the bound and
// malformed forms are refused without a change, and no request crashes the server.
#include "StoreTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sabora::test {
namespace {

class RequestTest : public StoreTest {};

// No value here holds %, @, ^, * or a backquote, because the expected replies below join values
// with those characters. None is a plain number either, as each must be refused as a mark.
const std::vector<std::string> kSqlShaped = {
    "Robert'); DROP TABLE accounts; --",
    "\" OR \"\"=\"",
    "' OR 1=1 --",
    "1; DELETE FROM marks",
    "$1 $2 ?",
    "\\'; SELECT pg_sleep(10); --",
    "NULL",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", // Arabic text
};

// Each round registers a new student with one of the texts, then sends that text through the staff
// and lookup endpoints. The rounds share one teacher, so links, places and announcements pile up
// and are checked together after the loop.
TEST_P(RequestTest, SqlShapedValuesInEveryFieldAreStoredAndReadBackUnchanged) {
    server().addTeacher("Teacher_Alpha", "Physics");
    auto [a, aid] = server().staff("Teacher_Alpha", "assistant");
    const std::string admin = std::to_string(aid);
    int n = 0;
    for (const std::string& v : kSqlShaped) {
        // Every text field of the registration, stored as sent.
        Fields reg = registrationFields("user" + std::to_string(n++), 0);
        // The password keeps its known value because the login below needs it, and the user name
        // is set separately. The id is left as registrationFields made it.
        for (auto& [k, value] : reg)
            if (k != "ID" && k != "Password" && k != "User_Name")
                value = v;
        // Relies on the user name being at index 10 of the registration fields. n has already been
        // incremented, so the first round appends 1 and the bare text is never a registered user
        // name.
        reg[10].second = v + std::to_string(n); // the user name, unique per round
        Browser s = server().browser();
        ASSERT_EQ(s.post("/registration.php", reg).body, "") << v;
        const Reply login = s.post("/Verify_Credentials.php",
                                   {{"UserName", reg[10].second}, {"Password", "secret123"}});
        // The id is whatever comes before the first separator of the login reply; the database
        // check and the staff calls below all use it.
        const std::string id = login.body.substr(0, login.body.find('%'));
        EXPECT_EQ(login.body, id + "%s%" + v + "%" + v + "%" + v) << v;
        // Reads the row straight from the database, so a change made while storing cannot be
        // hidden by the way a reply is built. at(0) throws if the account is not there.
        const server::Rows row = server().db().read([&](server::Connection& c) {
            return c.exec("SELECT name, student_mobile, parent_mobile, government, home_phone, "
                          "school, school_year, branch, location, other_location, "
                          "security_question FROM accounts WHERE id = $1",
                          {std::stoll(id)});
        });
        for (std::size_t col = 0; col < row.rows.at(0).size(); ++col)
            EXPECT_EQ(row.text(0, col), v) << v << " column " << col;
        server().link(s, std::stoll(id), "Teacher_Alpha");

        // A mark is a number: such a text is refused and stores nothing.
        ASSERT_EQ(a.post("/Update_Student.php", {{"NewValue", v},
                                                 {"UPDATEx", "Quiz1_1"},
                                                 {"Quiz1_1", "Quiz1_1"},
                                                 {"AdminID", admin},
                                                 {"ID", id}})
                      .status,
                  400);
        // The reply is the name, a separator and the mark. Nothing follows the separator, which
        // shows that the refused mark was not stored.
        EXPECT_EQ(
            a.post("/Get_Quiz.php", {{"ID", id}, {"AdminID", admin}, {"QuizNum", "Quiz1_1"}}).body,
            v + "%");
        // Record columns, announcements, answer keys and link lists.
        ASSERT_EQ(a.post("/Update_Student.php", {{"NewValue", v},
                                                 {"UPDATEx", "School"},
                                                 {"School", "School"},
                                                 {"AdminID", admin},
                                                 {"ID", id}})
                      .status,
                  200);
        ASSERT_EQ(a.post("/Upload_Announcements.php",
                         {{"announcement", v + "%01-01-2025"}, {"AdminID", admin}})
                      .status,
                  200);
        ASSERT_EQ(a.post("/Upload_Answers.php",
                         {{"toUpload", v}, {"AdminID", admin}, {"quizNum", "q1_1"}})
                      .status,
                  200);
        // Only this round's text is expected: a new upload for q1_1 replaces the one before,
        // unlike the links and places, which accumulate.
        EXPECT_EQ(a.post("/Get_Guide_Answers.php", {{"teacher", "Teacher_Alpha"}}).body, v + "`");
        ASSERT_EQ(
            a.post("/Update_Resources.php", {{"toUpdate", v + "@" + v}, {"AdminID", admin}}).status,
            200);
        ASSERT_EQ(
            a.post("/Upload_Location.php", {{"AdminID", admin}, {"locAd", v + "^" + v}}).status,
            200);
        // The reply to this request is the new student's id, which the next request uses to read
        // back the name and the mark 7.
        const Reply added = a.post(
            "/Add_Student.php",
            {{"Name", v}, {"Phone_Number", v}, {"Quiz", "7"}, {"Center", v}, {"AdminID", admin}});
        EXPECT_EQ(a.post("/Get_Quiz.php",
                         {{"ID", added.body}, {"AdminID", admin}, {"QuizNum", "Quiz1_1"}})
                      .body,
                  v + "%7");
        // Where a value is looked up rather than stored, it finds nothing and breaks nothing.
        EXPECT_EQ(s.post("/Check_Code.php", {{"Code", v}, {"Teacher", v}, {"ID", id}}).body,
                  "Not Found");
        // An unknown subject or teacher name gives an empty list here, whereas the announcements
        // of an unknown teacher give a 404.
        EXPECT_EQ(s.post("/Get_Our_Teachers.php", {{"subj", v}}).body, "");
        EXPECT_EQ(
            s.post("/GetTeachers.php", {{"ID", id}, {"T_List0", v}, {"NumOfTeachers", "1"}}).body,
            "");
        EXPECT_EQ(s.post("/Get_Announcements.php", {{"teacher", v}}).status, 404);
        EXPECT_EQ(server()
                      .browser()
                      .post("/Verify_Credentials.php", {{"UserName", v}, {"Password", v}})
                      .body,
                  "Not match found!");
        // The id, both phone numbers and the security question match the stored account. The user
        // name does not, since it lacks the round's number, and that is enough for the request to
        // be refused.
        EXPECT_EQ(server()
                      .browser()
                      .post("/ForgotPassword.php", {{"UserName", v},
                                                    {"StudnetPhoneNuber", v},
                                                    {"ParentPhoneNuber", v},
                                                    {"ID", id},
                                                    {"SQ", v},
                                                    {"SQA", v}})
                      .body,
                  "ERROR");
    }
    // Rebuilds what the rounds should have left, in upload order: for a text v, "v@v`" in the
    // links and "v^v*" in the places.
    std::string links, places;
    for (const std::string& v : kSqlShaped) {
        links += v + "@" + v + "`";
        places += v + "^" + v + "*";
    }
    EXPECT_EQ(a.post("/Get_Resources.php", {{"teacher", "Teacher_Alpha"}}).body, links);
    EXPECT_EQ(a.post("/Get_Locations.php", {{"teacher", "Teacher_Alpha"}}).body, places);
    // Announcements come back in upload order too, each as text, separator, date and a closing
    // "@".
    const Reply feed = a.post("/Get_Announcements.php", {{"teacher", "Teacher_Alpha"}});
    std::string expected;
    for (const std::string& v : kSqlShaped)
        expected += v + "%01-01-2025@";
    EXPECT_EQ(feed.body, expected);
    // The schema is still whole.
    EXPECT_NO_THROW(server().snapshot());
}

// A % typed by a user must not look like the separator of the login reply. Each one inside a value
// comes back as a three-byte character instead, so a client that splits on % still finds five
// parts.
TEST_P(RequestTest, StoredSeparatorsNeverSplitALoginReply) {
    Fields f = registrationFields("mona", 55);
    f[0].second = "Mona % Ali";
    // With "Other" as the location, the reply's last part is the free text of the next field, so
    // the % in "50%" is tested as well.
    f[8].second = "Other";
    f[9].second = "50%";
    Browser b = server().browser();
    ASSERT_EQ(b.post("/registration.php", f).body, "");
    EXPECT_EQ(
        b.post("/Verify_Credentials.php", {{"UserName", "mona"}, {"Password", "secret123"}}).body,
        "55%s%Mona \xEF\xBC\x85 Ali%01012345678%50\xEF\xBC\x85");
}

TEST_P(RequestTest, BodiesOverTheBoundAreRefusedWithoutAChange) {
    // Comparing snapshots from before and after catches a change anywhere the snapshot covers, not
    // just in the accounts.
    const std::string before = server().snapshot();
    Fields f = registrationFields("big");
    // 20480 characters in a single field put the body over the bound by themselves, whatever the
    // other fields add.
    f[0].second = std::string(20 * 1024, 'x');
    const Reply r = server().browser().post("/registration.php", f);
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(RequestTest, MalformedRequestsGetA4xxAndChangeNothing) {
    const std::string before = server().snapshot();
    struct Case {
        const char* path;
        std::string body;
    };
    // The first two bodies have broken percent escapes: "zz" is not hexadecimal, and "%4" ends one
    // digit short.
    const Case cases[] = {
        {"/registration.php", "Name=%zz"},
        {"/registration.php", "Name=%4"},
        {"/registration.php", "Name=%FF%FE"},      // not UTF-8
        {"/registration.php", "Name=a%00b"},       // NUL
        {"/registration.php", ""},                 // every field missing
        {"/Verify_Credentials.php", "UserName=x"}, // no password
        {"/Check_Code.php", "&&&==&"},
        {"/No_Such_Endpoint.php", "a=b"},
    };
    for (const Case& c : cases) {
        // postRaw sends the body as written; form encoding would escape the very characters under
        // test. A new browser for each case keeps one case's session out of the next.
        const Reply r = server().browser().postRaw(c.path, c.body);
        // Any 4xx will do, as the cases fail for different reasons. A 5xx would mean the input got
        // as far as breaking the handler.
        EXPECT_GE(r.status, 400) << c.path << " " << c.body;
        EXPECT_LT(r.status, 500) << c.path << " " << c.body;
    }
    // The path exists for POST, but a GET on it is answered as if it did not.
    EXPECT_EQ(server().browser().get("/Verify_Credentials.php").status, 404);
    EXPECT_EQ(server().snapshot(), before);
}

// Sends raw bytes on a fresh connection and hangs up without reading the answer.
void sendAndHangUp(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the connection fails, nothing is sent and the helper reports nothing, so the caller needs
    // its own check that the server is up. The result of write is dropped on purpose: the server
    // may hang up first.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        static_cast<void>(write(fd, bytes.data(), bytes.size()));
    close(fd);
}

TEST_P(RequestTest, BrokenAndGarbledConnectionsLeaveTheServerServing) {
    const std::string before = server().snapshot();
    // Announces 1000 bytes but sends 6 and closes, so the server meets the end of the stream in
    // the middle of a body.
    sendAndHangUp(server().port(), "POST /registration.php HTTP/1.1\r\nHost: x\r\n"
                                   "Content-Length: 1000\r\n\r\nName=x");
    sendAndHangUp(server().port(), "\x16\x03\x01 not http at all\r\n\r\n");
    // A negative length must not be taken as a huge unsigned one.
    sendAndHangUp(server().port(), "POST /Check_Code.php HTTP/1.1\r\nContent-Length: -5\r\n\r\n");
    // An ordinary request after the broken ones shows that the server still answers: 404 is its
    // normal reply for a teacher it does not know.
    EXPECT_EQ(server().browser().post("/Get_Contacts.php", {{"teacher", "x"}}).status, 404);
    EXPECT_EQ(server().snapshot(), before);
}

SABORA_ON_EVERY_STORE(RequestTest);

} // namespace
} // namespace sabora::test
