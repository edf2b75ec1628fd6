// Marks and records: staff write them for the students of their own teacher, and the student
// reads the month's five marks.
#include "StoreTest.h"
#include "server/store/PgPipe.h"

#include <future>
#include <latch>
#include <thread>

namespace sabora::test {
namespace {

class MarksTest : public ClassTest {
protected:
    void SetUp() override {
        ClassTest::SetUp();
        if (!IsSkipped())
            server().addTeacher("Omar_Hassan", "Chemistry");
    }

    Reply update(const std::string& key, const std::string& value, std::int64_t id) {
        return staff().post("/Update_Student.php", {{"NewValue", value},
                                                    {"UPDATEx", key},
                                                    {key, key},
                                                    {"AdminID", std::to_string(m_staffId)},
                                                    {"ID", std::to_string(id)}});
    }

    Reply month(int n) {
        const std::string m = std::to_string(n);
        return student().post("/Student_Mode.php", {{"Quiz1", "Quiz" + m + "_1"},
                                                    {"Quiz2", "Quiz" + m + "_2"},
                                                    {"Quiz3", "Quiz" + m + "_3"},
                                                    {"Quiz4", "Quiz" + m + "_4"},
                                                    {"Exam", "Monthly_Exam_" + m},
                                                    {"ID", std::to_string(m_studentId)},
                                                    {"Teacher", "Teacher_Alpha"}});
    }

    std::string column(const std::string& name) {
        return server().db().read([&](server::Connection& c) {
            return c.exec("SELECT " + name + " FROM accounts WHERE id = $1", {m_studentId})
                .text(0, 0);
        });
    }
};

TEST_P(MarksTest, MonthGivesFiveFieldsWithEmptyOnesForMarksNotEntered) {
    EXPECT_EQ(month(3).body, "%%%%");
    ASSERT_EQ(update("Quiz3_1", "7", m_studentId).status, 200);
    ASSERT_EQ(update("Quiz3_4", "10", m_studentId).status, 200);
    ASSERT_EQ(update("Monthly_Exam_3", "45", m_studentId).status, 200);
    ASSERT_EQ(update("Quiz10_4", "9", m_studentId).status, 200);
    EXPECT_EQ(month(3).body, "7%%%10%45");
    EXPECT_EQ(month(10).body, "%%%9%");
    ASSERT_EQ(update("Quiz3_1", "8", m_studentId).status, 200);
    EXPECT_EQ(month(3).body, "8%%%10%45");
}

TEST_P(MarksTest, ReadsAreAnsweredWhileAWriteWaitsForTheStore) {
    // A few connections open and idle, as in a server that has been busy, for the loops' reads.
    std::latch leased(4);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            server().db().read([&](server::Connection&) {
                leased.arrive_and_wait();
                return 0;
            });
        });
    for (std::thread& t : readers)
        t.join();
    // Another writer holds the store; the mark's write waits behind it, on a worker.
    std::promise<void> holding, release;
    std::thread holder([&] {
        server().db().write([&](server::Connection& c) {
            // SQLite has one writer at a time; PostgreSQL lets reads past this lock, not writes.
            if (server().db().dialect() == server::Dialect::Sqlite)
                c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', 'hold', 0)");
            else
                c.exec("LOCK TABLE marks IN EXCLUSIVE MODE");
            holding.set_value();
            release.get_future().wait();
        });
    });
    holding.get_future().wait();
    Reply written;
    std::thread writer([&] { written = update("Quiz3_1", "7", m_studentId); });
    // Each request comes on a new connection, so these reach every loop; enough of them that
    // the write has reached the store well before the last.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(month(3).body, "%%%%") << "read " << i;
    release.set_value();
    holder.join();
    writer.join();
    EXPECT_EQ(written.status, 200);
    EXPECT_EQ(month(3).body, "7%%%%");
}

TEST_P(MarksTest, MonthTheAppDoesNotKnowSendsNoKeysAndGetsAnEmptyReply) {
    const Reply r = student().post(
        "/Student_Mode.php", {{"ID", std::to_string(m_studentId)}, {"Teacher", "Teacher_Alpha"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");
}

TEST_P(MarksTest, MarksOfAnotherTeacherOrOutsideTheKeyListAreRefused) {
    Fields f{{"Quiz1", "Quiz1_1"},       {"Quiz2", "Quiz1_2"},
             {"Quiz3", "Quiz1_3"},       {"Quiz4", "Quiz1_4"},
             {"Exam", "Monthly_Exam_1"}, {"ID", std::to_string(m_studentId)},
             {"Teacher", "Omar_Hassan"}};
    EXPECT_EQ(student().post("/Student_Mode.php", f).status, 403);
    f.back().second = "Teacher_Alpha";
    for (const char* bad : {"Quiz11_1", "Quiz1_5", "Quiz01_1", "name", "Monthly_Exam_1"}) {
        Fields g = f;
        g[0].second = bad;
        EXPECT_EQ(student().post("/Student_Mode.php", g).status, 400) << bad;
    }
}

TEST_P(MarksTest, MonthIsRefusedInTheSameOrderWhetherOrNotTheFormIsWellFormed) {
    const Fields month1{
        {"Quiz1", "Quiz1_1"}, {"ID", std::to_string(m_studentId)}, {"Teacher", "Teacher_Alpha"}};
    Fields noTeacher = month1;
    noTeacher.pop_back();
    Fields unknownTeacher = month1;
    unknownTeacher.back().second = "Nobody_Here";
    Fields badKey = month1;
    badKey[0].second = "Quiz1_5";
    Browser stranger = server().browser();
    struct Case {
        Browser* who;
        const Fields* form;
        int status;
    };
    const Case signedIn[] = {{&student(), &month1, 200},         {&student(), &noTeacher, 400},
                             {&student(), &unknownTeacher, 403}, {&student(), &badKey, 400},
                             {&staff(), &month1, 403},           {&staff(), &noTeacher, 403},
                             {&stranger, &month1, 401},          {&stranger, &badKey, 401}};
    for (const Case& c : signedIn)
        EXPECT_EQ(c.who->post("/Student_Mode.php", *c.form).status, c.status)
            << c.form->size() << " fields, expected " << c.status;
    // Past its time the student's session signs no one in, however well formed the form.
    server().clock().advance(server::Settings{}.sessionSeconds + 1);
    EXPECT_EQ(student().post("/Student_Mode.php", month1).status, 401);
    EXPECT_EQ(student().post("/Student_Mode.php", noTeacher).status, 401);
}

TEST_P(MarksTest, StaffReadNameAndMarkOfOneKey) {
    ASSERT_EQ(update("Quiz3_2", "17", m_studentId).status, 200);
    ASSERT_EQ(update("Monthly_Exam_10", "40", m_studentId).status, 200);
    const auto ask = [&](const char* path, const char* field, const std::string& key) {
        return staff().post(path, {{"ID", std::to_string(m_studentId)},
                                   {"AdminID", std::to_string(m_staffId)},
                                   {field, key}});
    };
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Quiz3_2").body, "Student mona%17");
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Quiz3_3").body, "Student mona%");
    EXPECT_EQ(ask("/Get_Exam.php", "ExamNum", "Monthly_Exam_10").body, "Student mona%40");
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Monthly_Exam_10").status, 400);
    EXPECT_EQ(ask("/Get_Exam.php", "ExamNum", "Quiz3_2").status, 400);
}

TEST_P(MarksTest, ValidateIdKnowsOnlyStudentsOfTheStaffMembersTeacher) {
    auto [other, otherId] = server().student("other"); // not linked to Teacher_Alpha
    struct Case {
        std::string id;
        bool known;
    };
    const Case cases[] = {
        {std::to_string(m_studentId), true},
        {"  00" + std::to_string(m_studentId) + " ", true},
        {std::to_string(otherId), false},
        {std::to_string(m_staffId), false},
        {"abc", false},
        {"", false},
        {"99999999999", false},
    };
    for (const Case& c : cases) {
        const Reply r =
            staff().post("/ValidateID.php", {{"ID", c.id}, {"AdminID", std::to_string(m_staffId)}});
        EXPECT_EQ(r.status, 200) << c.id;
        EXPECT_EQ(r.body == "ERROR", !c.known) << c.id;
    }
}

TEST_P(MarksTest, EachRecordColumnIsWrittenToItsOwnField) {
    struct Case {
        const char* sent;
        const char* stored;
    };
    const Case cases[] = {
        {"Name", "name"},
        {"Student_Mobile_Number", "student_mobile"},
        {"Parent_Mobile_Number", "parent_mobile"},
        {"Home_Phone_Number", "home_phone"},
        {"School", "school"},
        {"Location", "location"},
    };
    for (const Case& c : cases) {
        const std::string value = std::string("new ") + c.sent;
        EXPECT_EQ(update(c.sent, value, m_studentId).status, 200);
        EXPECT_EQ(column(c.stored), value);
    }
}

TEST_P(MarksTest, ColumnsAndKeysOutsideTheListsAreRefusedWithoutAChange) {
    const std::string before = server().snapshot();
    for (const char* bad : {"password_hash", "kind", "teacher_id", "name", "Quiz0_1", "q1_1",
                            "Name = 'x' --", "", "Monthly_Exam_11"})
        EXPECT_EQ(update(bad, "x", m_studentId).status, 400) << bad;
    EXPECT_EQ(update("Quiz1_1", std::string(51, '9'), m_studentId).status, 400);
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(MarksTest, AddedStudentIsLinkedAndTheQuizEntryIsTheFirstQuizMark) {
    const auto add = [&](const std::string& name, const std::string& phone,
                         const std::string& quiz) {
        return staff().post("/Add_Student.php", {{"Name", name},
                                                 {"Phone_Number", phone},
                                                 {"Quiz", quiz},
                                                 {"Center", "Dokki"},
                                                 {"AdminID", std::to_string(m_staffId)}});
    };
    const Reply first = add("Sara Ali", "01011112222", "8");
    ASSERT_EQ(first.status, 200);
    const std::int64_t id = std::stoll(first.body);
    const auto quiz = [&](std::int64_t who) {
        return staff()
            .post("/Get_Quiz.php", {{"ID", std::to_string(who)},
                                    {"AdminID", std::to_string(m_staffId)},
                                    {"QuizNum", "Quiz1_1"}})
            .body;
    };
    EXPECT_EQ(quiz(id), "Sara Ali%8");
    // The same name and phone is the same student: no second record, the mark kept.
    EXPECT_EQ(add("Sara Ali", "01011112222", "3").body, std::to_string(id));
    EXPECT_EQ(quiz(id), "Sara Ali%8");
    // A sibling on the same phone is another student.
    const Reply sibling = add("Hana Ali", "01011112222", "");
    EXPECT_NE(sibling.body, std::to_string(id));
    EXPECT_EQ(quiz(std::stoll(sibling.body)), "Hana Ali%");
}

TEST_P(MarksTest, AnotherTeachersStudentIsNeverTakenOverByName) {
    // mona is Teacher_Alpha's; Omar_Hassan's staff know her name and mobile.
    auto [other, otherId] = server().staff("Omar_Hassan", "chem.assistant");
    const Reply added = other.post("/Add_Student.php", {{"Name", "Student mona"},
                                                        {"Phone_Number", "01012345678"},
                                                        {"Quiz", ""},
                                                        {"Center", "Dokki"},
                                                        {"AdminID", std::to_string(otherId)}});
    ASSERT_EQ(added.status, 200);
    EXPECT_NE(added.body, std::to_string(m_studentId));
    const std::string mona = std::to_string(m_studentId);
    EXPECT_EQ(
        other.post("/ValidateID.php", {{"ID", mona}, {"AdminID", std::to_string(otherId)}}).body,
        "ERROR");
    EXPECT_EQ(other
                  .post("/Update_Student.php", {{"NewValue", "taken"},
                                                {"UPDATEx", "Name"},
                                                {"Name", "Name"},
                                                {"AdminID", std::to_string(otherId)},
                                                {"ID", mona}})
                  .status,
              403);
    // The new record is Omar_Hassan's own, apart from mona's.
    EXPECT_EQ(
        other.post("/ValidateID.php", {{"ID", added.body}, {"AdminID", std::to_string(otherId)}})
            .body,
        "OK");
    EXPECT_EQ(update("Name", "x", std::stoll(added.body)).status, 403);
}

TEST_P(MarksTest, RetrieveRecordListsTheTeachersStudents) {
    const Reply r = staff().get("/Retrieve_Record.php");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, std::to_string(m_studentId) + "%Student mona%01012345678@");
    EXPECT_EQ(student().get("/Retrieve_Record.php").status, 403);
}

TEST_P(MarksTest, StudentsReadingAtOnceEachGetTheirOwnMarks) {
    // Many reads in flight on each loop at once: every reply must be its own request's.
    constexpr int kStudents = 8;
    std::vector<Browser> students;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kStudents; ++i) {
        auto [b, id] = server().student("pupil" + std::to_string(i));
        server().link(b, id, "Teacher_Alpha");
        ASSERT_EQ(update("Quiz3_1", std::to_string(i), id).status, 200);
        ASSERT_EQ(update("Monthly_Exam_3", std::to_string(40 + i), id).status, 200);
        students.push_back(b);
        ids.push_back(id);
    }
    std::vector<std::future<std::string>> outcomes;
    for (int i = 0; i < kStudents; ++i)
        outcomes.push_back(std::async(std::launch::async, [&, i] {
            const Fields form{{"Quiz1", "Quiz3_1"},
                              {"Exam", "Monthly_Exam_3"},
                              {"ID", std::to_string(ids[i])},
                              {"Teacher", "Teacher_Alpha"}};
            const std::string expected = std::to_string(i) + "%" + std::to_string(40 + i);
            for (int n = 0; n < 60; ++n) {
                const Reply r = students[i].post("/Student_Mode.php", form);
                if (r.status != 200 || r.body != expected)
                    return "read " + std::to_string(n) + " of pupil" + std::to_string(i) + ": " +
                           std::to_string(r.status) + " " + r.body;
            }
            return std::string();
        }));
    for (auto& o : outcomes)
        EXPECT_EQ(o.get(), "");
}

TEST_P(MarksTest, AMarkAnotherProcessCommitsIsReadByTheNextRequest) {
    // The loops read on connections of their own; none may keep reading an older state once
    // it is idle, whoever committed the newer one.
    ASSERT_EQ(update("Quiz3_1", "7", m_studentId).status, 200);
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(month(3).body, "7%%%%");
    const auto other = server::openDb(server().storeUrl(), 1);
    other->write([&](server::Connection& c) {
        c.exec("UPDATE marks SET value = '9' WHERE student_id = $1 AND mark_key = 'Quiz3_1'",
               {m_studentId});
    });
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(month(3).body, "9%%%%");
}

TEST_P(MarksTest, ReadsStayRightWhenTheStoreCutsTheLoopsOwnConnections) {
    if (GetParam() != StoreKind::Postgres)
        GTEST_SKIP() << "only a remote store gives the loops connections of their own";
    ASSERT_EQ(update("Quiz3_1", "7", m_studentId).status, 200);
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ(month(3).body, "7%%%%");
    // The reads above went through the loops' own connections: they are there to be cut.
    const auto cut = server().db().read([](server::Connection& c) {
        return c.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE application_name = $1",
                      {std::string(server::PgPipe::kApplicationName)});
    });
    ASSERT_FALSE(cut.empty());
    for (int n = 0; n < 20; ++n) {
        const Reply r = month(3);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "7%%%%");
    }
}

SABORA_ON_EVERY_STORE(MarksTest);

} // namespace
} // namespace sabora::test
