// The hot reads cost their request one statement where the read rides on the access check (on
// SQLite the reads of many rows have a statement of their own). Each request is served as a
// loop serves it, on a connection that counts what it runs, and answers as it does over HTTP.
#include "StoreTest.h"
#include "server/store/Store.h"

#include <fstream>
#include <sstream>

namespace sabora::test {
namespace {

// Forwards to a connection it does not own, which must outlive it. Only exec is counted: scripts
// and begin, commit or rollback pass through without adding to the figures the tests compare.
class Counting final : public server::Connection {
public:
    explicit Counting(server::Connection& c) : m_c(c) {}
    server::Rows exec(std::string_view sql, std::span<const server::Param> params) override {
        // Counted before the call, so a statement that throws is included.
        ++statements;
        return m_c.exec(sql, params);
    }
    void script(std::string_view sql) override { m_c.script(sql); }
    void begin() override { m_c.begin(); }
    void commit() override { m_c.commit(); }
    void rollback() override { m_c.rollback(); }
    int statements = 0;

private:
    server::Connection& m_c;
};

class ReadStatementsTest : public ClassTest {
protected:
    struct Served {
        server::HttpReply reply;
        int statements;
    };

    // Calls the endpoint's handler directly, without the network, on a connection opened for this
    // one request, so the count starts at zero. The cookie makes the request come from the given
    // browser's session.
    Served serve(const std::string& path, const Fields& fields, Browser& who) {
        const server::HttpRequest r{"POST", path, formEncode(fields), who.cookie(), "127.0.0.1", {},
                                    {},     {}};
        const server::Endpoint* e = server().http().rowOf(r);
        EXPECT_NE(e, nullptr) << path;
        // EXPECT_NE records the failure but does not leave the function, and an ASSERT cannot be
        // used where a value is returned, so this return keeps the null pointer from being
        // dereferenced below.
        if (!e)
            return {};
        const auto own = server().db().openConnection();
        Counting counting(*own);
        server::Store lane(server().db(), &counting, server::Store::Writes::Refused);
        // Braced initializers are evaluated left to right, so the count is read after serve has
        // run. With parentheses or separate reordered lines it could be read while still 0.
        Served out{server().http().serve(*e, r, lane), counting.statements};
        return out;
    }
};

TEST_P(ReadStatementsTest, AHotReadIsOneStatementOnItsStoreWhetherAnsweredOrRefused) {
    // The mark 7 in Quiz1_2 and the single announcement uploaded next are the data behind the
    // exact bodies expected at the end of the test.
    ASSERT_EQ(staff()
                  .post("/Update_Student.php", {{"NewValue", "7"},
                                                {"UPDATEx", "Quiz1_2"},
                                                {"Quiz1_2", "Quiz1_2"},
                                                {"AdminID", std::to_string(m_staffId)},
                                                {"ID", std::to_string(m_studentId)}})
                  .status,
              200);
    ASSERT_EQ(staff()
                  .post("/Upload_Announcements.php", {{"AdminID", std::to_string(m_staffId)},
                                                      {"announcement", "Holiday%12-11-2019"}})
                  .status,
              200);
    const std::string s = std::to_string(m_studentId);
    const Fields month{{"Quiz1", "Quiz1_1"},        {"Quiz2", "Quiz1_2"},
                       {"Quiz3", "Quiz1_3"},        {"Quiz4", "Quiz1_4"},
                       {"Exam", "Monthly_Exam_1"},  {"ID", s},
                       {"Teacher", "Teacher_Alpha"}};
    Fields otherTeacher = month;
    // Teacher has to stay the last field of month, as back() is what replaces it here.
    otherTeacher.back().second = "Nobody_Here";
    const Fields allMarks{{"ID", s}, {"Teacher", "Teacher_Alpha"}};
    const Fields feed{{"teacher", "Teacher_Alpha"}};
    std::string empty; // the months after the first, with no marks
    for (int m = 2; m <= 10; ++m)
        empty += "%%%%$";
    // One request, the browser that sends it, and the status and statement count expected on each
    // store.
    struct Case {
        const char* path;
        const Fields* fields;
        Browser* who;
        int status;
        int onSqlite; // statements
        int onPostgres;
    };
    // Refused requests are held to one statement too. For "/Get_All_Marks.php" on SQLite the
    // student's read takes two, but the refused staff request stops after the first.
    const Case cases[] = {
        {"/Student_Mode.php", &month, &student(), 200, 1, 1},
        {"/Student_Mode.php", &otherTeacher, &student(), 403, 1, 1},
        {"/Student_Mode.php", &month, &staff(), 403, 1, 1},
        {"/Get_All_Marks.php", &allMarks, &student(), 200, 2, 1},
        {"/Get_All_Marks.php", &allMarks, &staff(), 403, 1, 1},
        // A feed's many rows are read on their own, after the check, on both stores.
        {"/Get_Announcements.php", &feed, &student(), 200, 2, 2},
        {"/Get_Announcements.php", &feed, &staff(), 200, 2, 2},
    };
    for (const Case& c : cases) {
        const Served got = serve(c.path, *c.fields, *c.who);
        // The same request goes through HTTP as well, so the counted run is known to give the
        // reply a real client gets.
        const Reply overHttp = c.who->post(c.path, *c.fields);
        EXPECT_EQ(got.statements, GetParam() == StoreKind::Sqlite ? c.onSqlite : c.onPostgres)
            << c.path;
        EXPECT_EQ(got.reply.status, c.status) << c.path;
        EXPECT_EQ(overHttp.status, c.status) << c.path;
        EXPECT_EQ(got.reply.body, overHttp.body) << c.path;
    }
    // Four separators divide five values: Quiz1 is empty, Quiz2 is 7, and Quiz3, Quiz4 and the
    // exam are empty.
    EXPECT_EQ(serve("/Student_Mode.php", month, student()).reply.body, "%7%%%");
    EXPECT_EQ(serve("/Get_Announcements.php", feed, student()).reply.body, "Holiday%12-11-2019@");
    // Ten months, each closed by "$": the first holds the mark, and the other nine add "%%%%$"
    // each.
    EXPECT_EQ(serve("/Get_All_Marks.php", allMarks, student()).reply.body, "%7%%%$" + empty);
}

// The load benchmark times the stores alone on the statement of "Student_Mode.php": the one the
// server sends, kept in bench/ for each store.
TEST(StudentModeStatementTest, TheBenchmarksStatementsAreTheServers) {
    // Kept in a local because row points into it for the rest of the test.
    const server::Endpoints rows = server::allEndpoints();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const server::Endpoint& e) {
        return e.path == "/Student_Mode.php";
    });
    ASSERT_NE(row, rows.end());
    ASSERT_TRUE(row->rule.read);
    // Trailing newlines are dropped, since editors end a file with one. The rest is compared byte
    // for byte, so even a change of spacing in the server's statement must be copied to the bench
    // file. A file that cannot be opened reads as empty text.
    const auto file = [](const std::string& name) {
        std::ifstream in(std::string(SABORA_BENCH_SQL) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    };
    for (const auto& [dialect, name] :
         {std::pair{server::Dialect::Sqlite, "student_mode.sql"},
          std::pair{server::Dialect::Postgres, "student_mode_pg.sql"}}) {
        // The read keeps a statement per dialect; the null check comes before the comparison that
        // dereferences it.
        const std::string* sql = row->rule.read->statement(dialect);
        ASSERT_NE(sql, nullptr) << name;
        EXPECT_EQ(*sql, file(name)) << name;
    }
}

SABORA_ON_EVERY_STORE(ReadStatementsTest);

} // namespace
} // namespace sabora::test
