// Every write endpoint answers alike and leaves the store alike in either lane a write may run
// in on SQLite: checked and handled inside a write group on the store's writer thread, or
// checked on a read and handled in transactions of its own on a worker (as on PostgreSQL, and
// as a password check's writes run). And a write checked before a session or a link ends, and
// handled after, is held by the handler's own guards.
#include "StoreTest.h"
#include "TestPushService.h"
#include "server/store/Store.h"

#include <functional>
#include <future>
#include <map>
#include <set>
#include <variant>

namespace sabora::test {
namespace {

struct Outcome {
    server::HttpReply reply;
    std::string store; // as the write's own transaction saw it, after the write
};

// As the server runs a write on SQLite: the access check and the handler inside the group, in
// the write's savepoint. keep false: the group's work is undone once seen.
Outcome wholeInGroup(TestServer& server, const server::Endpoint& e, const server::HttpRequest& r,
                     bool keep) {
    Outcome out;
    std::promise<void> settled;
    server::Db::GroupJob job;
    job.run = [&](server::Connection& group) {
        server::Store lane(server.db(), &group, server::Store::Writes::Savepoints);
        out.reply = server.http().serve(e, r, lane);
        out.store = TestServer::snapshot(group);
        return keep;
    };
    job.settled = [&](bool) { settled.set_value(); };
    server.db().submit(std::move(job));
    settled.get_future().wait();
    return out;
}

// As the server runs a write on PostgreSQL: the check on a pooled read, then the handler, its
// writes each a transaction.
server::HttpReply checkedThenOnWorker(TestServer& server, const server::Endpoint& e,
                                      const server::HttpRequest& r,
                                      const std::function<void()>& between) {
    server::Store reads(server.db(), nullptr, server::Store::Writes::Refused);
    auto admitted = server.http().admit(e, r, reads);
    if (auto* refused = std::get_if<server::HttpReply>(&admitted))
        return *refused;
    between();
    server::Store lane(server.db(), nullptr, server::Store::Writes::Transactions);
    bool queuedPush = false;
    return server.http().answerAdmitted(e, std::get<server::Admitted>(admitted), lane, queuedPush);
}

struct WriteCase {
    std::string path;
    Fields fields;
    bool byStaff;
    int status;           // in both lanes
    bool signedIn = true; // false: sent with no session
    bool changes = true;  // a 200 with a body changes the store
};

class LanesTest : public ClassTest {
protected:
    void SetUp() override {
        ClassTest::SetUp();
        if (IsSkipped())
            return;
        if (!server().db().takesGroupJobs())
            GTEST_SKIP() << "this store has one lane for writes";
    }

    BrowserKeys m_keys; // a browser's side of a subscription

    Outcome inWriteGroup(const server::Endpoint& e, const server::HttpRequest& r) {
        return wholeInGroup(server(), e, r, false);
    }

    Outcome onWorker(const server::Endpoint& e, const server::HttpRequest& r) {
        server::Store lane(server().db(), nullptr, server::Store::Writes::Transactions);
        Outcome out;
        out.reply = server().http().serve(e, r, lane);
        out.store = server().snapshot();
        return out;
    }

    std::vector<WriteCase> cases() {
        const std::string s = std::to_string(m_studentId);
        const std::string a = std::to_string(m_staffId);
        const std::string code = server().issueCodes("Teacher_Alpha", 1).at(0);
        const Fields mark{{"NewValue", "9"},
                          {"UPDATEx", "Quiz1_1"},
                          {"Quiz1_1", "Quiz1_1"},
                          {"AdminID", a},
                          {"ID", s}};
        return {
            {"/Check_Code.php",
             {{"Code", code}, {"Teacher", "Teacher_Alpha"}, {"ID", s}},
             false,
             200},
            {"/Update_Student.php", mark, true, 200},
            {"/Update_Student.php",
             {{"NewValue", "Mona B"},
              {"UPDATEx", "Name"},
              {"Name", "Name"},
              {"AdminID", a},
              {"ID", s}},
             true,
             200},
            {"/Update_Student.php",
             {{"NewValue", "x"},
              {"UPDATEx", "Salary"},
              {"Salary", "Salary"},
              {"AdminID", a},
              {"ID", s}},
             true,
             400},
            // Refused inside its write: nothing of it is kept.
            {"/Update_Student.php",
             {{"NewValue", "9"},
              {"UPDATEx", "Quiz1_1"},
              {"Quiz1_1", "Quiz1_1"},
              {"AdminID", a},
              {"ID", "999999"}},
             true,
             403},
            {"/Add_Student.php",
             {{"Name", "Omar"},
              {"Phone_Number", "0100"},
              {"Quiz", "5"},
              {"Center", "C"},
              {"AdminID", a}},
             true,
             200},
            {"/Upload_Announcements.php",
             {{"announcement", "Exam moved%01-01-2025"}, {"AdminID", a}},
             true,
             200},
            {"/Upload_Announcements.php",
             {{"announcement", "x%01-01-2025"}, {"AdminID", s}},
             false,
             403},
            {"/Remove_Announcement.php",
             {{"day", "1"}, {"month", "1"}, {"year", "2030"}, {"AdminID", a}},
             true,
             200},
            {"/Remove_Announcement.php",
             {{"day", "1"}, {"month", "1"}, {"year", "2030"}, {"AdminID", s}},
             false,
             200},
            {"/Upload_Answers.php",
             {{"toUpload", "u"}, {"AdminID", a}, {"quizNum", "q1_1"}},
             true,
             200},
            {"/Upload_Exam_Answers.php",
             {{"toUpload", "u"}, {"AdminID", a}, {"examNum", "e1"}},
             true,
             200},
            {"/Update_Schedule.php", {{"AdminID", a}, {"ScheduleLink", "u"}}, true, 200},
            {"/Update_Resources.php",
             {{"toUpdate", "Notes@http://x/a@b"}, {"AdminID", a}},
             true,
             200},
            {"/Upload_Location.php", {{"AdminID", a}, {"locAd", "Hall^Street 1"}}, true, 200},
            {"/Save_Mark_Sheet.php",
             {{"AdminID", a}, {"Key", "Quiz1_2"}, {"Count", "1"}, {"ID0", s}, {"Mark0", "7"}},
             true,
             200},
            // A faulty row: nothing of the sheet is kept, and the reply names it.
            {"/Save_Mark_Sheet.php",
             {{"AdminID", a},
              {"Key", "Quiz1_2"},
              {"Count", "1"},
              {"ID0", "999999"},
              {"Mark0", "7"}},
             true,
             200,
             true,
             false},
            {"/Import_Marks.php",
             {{"AdminID", a}, {"CSV", "id,name,Quiz1_3\r\n" + s + ",m,6\r\n"}},
             true,
             200},
            // A bad row: nothing of the sheet is kept, and the reply lists it.
            {"/Import_Marks.php",
             {{"AdminID", a}, {"CSV", "id,name,Quiz1_3\r\n" + s + ",m,6\r\n999999,x,1\r\n"}},
             true,
             200,
             true,
             false},
            {"/Save_Subscription.php",
             {{"ID", s},
              {"endpoint", "https://push.example.net/sub/mona"},
              {"p256dh", m_keys.p256dh()},
              {"auth", m_keys.auth()}},
             false,
             200},
            {"/Save_Subscription.php",
             {{"ID", s},
              {"endpoint", "https://10.0.0.1/sub"},
              {"p256dh", m_keys.p256dh()},
              {"auth", m_keys.auth()}},
             false,
             400},
            {"/Delete_Subscription.php",
             {{"ID", s}, {"endpoint", "https://push.example.net/sub/mona"}},
             false,
             200},
            // With a session it would hand out a device cookie, whose token is new each time.
            {"/Who_Am_I.php", {}, false, 200, false, false},
            {"/Log_Out.php", {}, false, 200, false, false},
            // Last: it ends the student's session, which the cases above use.
            {"/Log_Out.php", {}, false, 200},
        };
    }
};

TEST_P(LanesTest, EveryWriteEndpointAnswersAndStoresAlikeInAWriteGroupAndOnAWorker) {
    const std::vector<WriteCase> all = cases();
    std::set<std::string> covered;
    for (const WriteCase& c : all) {
        covered.insert(c.path);
        const server::HttpRequest r{"POST",
                                    c.path,
                                    formEncode(c.fields),
                                    c.signedIn ? (c.byStaff ? staff() : student()).cookie()
                                               : std::string(),
                                    "127.0.0.1",
                                    {},
                                    {},
                                    {}};
        const server::Endpoint* e = server().http().rowOf(r);
        ASSERT_NE(e, nullptr) << c.path;
        const std::string before = server().snapshot();
        const Outcome grouped = inWriteGroup(*e, r);
        ASSERT_EQ(server().snapshot(), before) << c.path << ": the group's run was not undone";
        const Outcome worked = onWorker(*e, r);
        EXPECT_EQ(grouped.reply.status, c.status) << c.path << ": " << grouped.reply.body;
        // A write that was served shows in the group's own view of the store.
        if (c.status == 200 && c.changes && !grouped.reply.body.empty()) {
            EXPECT_NE(grouped.store, before) << c.path << ": " << grouped.reply.body;
        }
        EXPECT_EQ(worked.reply.status, grouped.reply.status) << c.path;
        EXPECT_EQ(worked.reply.body, grouped.reply.body) << c.path;
        EXPECT_EQ(worked.reply.setCookie, grouped.reply.setCookie) << c.path;
        EXPECT_EQ(worked.store, grouped.store) << c.path;
    }
    // The server's own table: a write endpoint added without its case here fails.
    for (const server::Endpoint& e : server().http().endpoints()) {
        if (e.lane == server::Lane::Write) {
            EXPECT_TRUE(covered.contains(e.path)) << e.path << " has no case here";
        }
    }
}

SABORA_ON_EVERY_STORE(LanesTest);

// Between a write's check and its handler, the session that sent it may end or a student's link
// be removed. What the write may still do then is what it could have done just before: a staff
// member's check concerns their own session alone. What must not outlive the change is held by
// the handler's own guards, inside its write. Inside a SQLite write group the check and the
// handler share one transaction; a write checked on a read and handled on a worker (every write
// on PostgreSQL) has the window.
class WriteWindowTest : public EveryStore {};

TEST_P(WriteWindowTest, AWriteCheckedBeforeASessionOrLinkEndedIsHeldByTheHandlersGuards) {
    struct WindowCase {
        const char* what;
        std::string path;
        bool byStaff;
        const char* change; // after the check: "link", "student-out", "staff-out"
        int status;
        std::string bodyStart;
        const char* kept; // a count of what the write left
        std::int64_t count;
    };
    const BrowserKeys keys;
    const std::string endpoint = "https://push.example.net/sub/mona";
    const std::vector<WindowCase> cases{
        {"a subscription saved as its session is signed out", "/Save_Subscription.php", false,
         "student-out", 401, "", "SELECT COUNT(*) FROM push_subscriptions", 0},
        {"a mark for a student whose link was removed", "/Update_Student.php", true, "link", 403,
         "", "SELECT COUNT(*) FROM marks", 0},
        {"a mark sheet naming a student whose link was removed", "/Save_Mark_Sheet.php", true,
         "link", 200, "Not saved%", "SELECT COUNT(*) FROM marks", 0},
        {"a mark sent as the staff member signs out", "/Update_Student.php", true, "staff-out", 200,
         "Saved.", "SELECT COUNT(*) FROM marks", 1},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestServer school(GetParam());
        school.addTeacher("Teacher_Alpha", "Physics");
        auto [student, s] = school.student("mona");
        school.link(student, s, "Teacher_Alpha");
        auto [staff, a] = school.staff("Teacher_Alpha", "assistant");
        const std::string sid = std::to_string(s);
        const std::string aid = std::to_string(a);
        const std::map<std::string, Fields> forms{
            {"/Save_Subscription.php",
             {{"ID", sid},
              {"endpoint", endpoint},
              {"p256dh", keys.p256dh()},
              {"auth", keys.auth()}}},
            {"/Update_Student.php",
             {{"NewValue", "9"},
              {"UPDATEx", "Quiz1_1"},
              {"Quiz1_1", "Quiz1_1"},
              {"AdminID", aid},
              {"ID", sid}}},
            {"/Save_Mark_Sheet.php",
             {{"AdminID", aid}, {"Key", "Quiz1_2"}, {"Count", "1"}, {"ID0", sid}, {"Mark0", "7"}}},
        };
        const server::HttpRequest r{"POST",
                                    c.path,
                                    formEncode(forms.at(c.path)),
                                    (c.byStaff ? staff : student).cookie(),
                                    "127.0.0.1",
                                    {},
                                    {},
                                    {}};
        const server::Endpoint* e = school.http().rowOf(r);
        ASSERT_NE(e, nullptr);
        const std::string change = c.change;
        const auto between = [&] {
            if (change == "link")
                school.db().write([&](server::Connection& conn) {
                    conn.exec("DELETE FROM links WHERE student_id = $1", {s});
                });
            else
                ASSERT_EQ((change == "staff-out" ? staff : student)
                              .post("/Log_Out.php", {{"endpoint", endpoint}})
                              .status,
                          200);
        };
        const server::HttpReply reply = checkedThenOnWorker(school, *e, r, between);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_TRUE(reply.body.starts_with(c.bodyStart)) << reply.body;
        const std::int64_t left =
            school.db()
                .read([&](server::Connection& conn) { return conn.exec(c.kept); })
                .integer(0, 0);
        EXPECT_EQ(left, c.count);
    }
}

SABORA_ON_EVERY_STORE(WriteWindowTest);

} // namespace
} // namespace sabora::test
