// Marks and records: staff write them for the students of their own teacher, and the student
// reads the month's five marks, or every month's at once.
#include "StoreTest.h"
#include "server/store/PgPipe.h"
#include "wire/Text.h"

#include <array>
#include <future>
#include <latch>
#include <thread>
#include <tuple>

namespace sabora::test {
namespace {

// Drives the endpoints for marks and student records through signed-in browsers: staff write a
// mark or a whole sheet, and the student or the staff read it back from the same store. The
// fixture adds a second teacher, Omar_Hassan, so that tests can check what one teacher's staff and
// students may reach of the other's. Helpers build the forms with the fixture's ids and return the
// raw reply, leaving status and body to the test. Refusals are mostly checked by comparing store
// snapshots from before and after. The last tests cover reads in parallel, and reads while other
// connections write or are cut.
class MarksTest : public ClassTest {
protected:
    void SetUp() override {
        ClassTest::SetUp();
        // After a skip in the base SetUp there may be no server to add the teacher to.
        if (!IsSkipped())
            server().addTeacher("Omar_Hassan", "Chemistry");
    }

    // Sends one change as the fixture's staff. The key goes in twice, as the value of UPDATEx and
    // as a field of that name, and the endpoint serves marks and record columns alike.
    Reply update(const std::string& key, const std::string& value, std::int64_t id) {
        return staff().post("/Update_Student.php", {{"NewValue", value},
                                                    {"UPDATEx", key},
                                                    {key, key},
                                                    {"AdminID", std::to_string(m_staffId)},
                                                    {"ID", std::to_string(id)}});
    }

    // Asks for the five keys of month n as the fixture's student of Teacher_Alpha. For 3 these are
    // Quiz3_1 to Quiz3_4 and Monthly_Exam_3, and the reply has its fields in that order.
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

    Reply allMarks(Browser& who, std::int64_t id, const std::string& teacher = "Teacher_Alpha") {
        return who.post("/Get_All_Marks.php", {{"ID", std::to_string(id)}, {"Teacher", teacher}});
    }

    Reply sheet(Browser& who, const std::string& key, std::int64_t admin) {
        return who.post("/Get_Mark_Sheet.php", {{"AdminID", std::to_string(admin)}, {"Key", key}});
    }
    // Saves the rows (id, mark) under the key, as the mark sheet sends them.
    Reply save(const std::string& key, const std::vector<std::pair<std::string, std::string>>& rows,
               Browser* who = nullptr, std::int64_t admin = 0) {
        // An admin of 0 stands for the fixture's staff id, and a null browser for the fixture's
        // staff. The two default apart, so a test can send one person's session with another's id.
        Fields f{{"AdminID", std::to_string(admin ? admin : m_staffId)},
                 {"Key", key},
                 {"Count", std::to_string(rows.size())}};
        // The rows are numbered from 0, and Count tells the server how many pairs of ID and Mark
        // to look for.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            f.emplace_back("ID" + std::to_string(k), rows[k].first);
            f.emplace_back("Mark" + std::to_string(k), rows[k].second);
        }
        return (who ? *who : staff()).post("/Save_Mark_Sheet.php", f);
    }

    // A column name cannot be a bound parameter, so it is joined into the statement; it has to be
    // a column of accounts, as in the table of cases that uses this.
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
    // Five fields take four separators. Quizzes 2 and 3 were not entered and stay empty between
    // theirs, so the 10 remains in the fourth place and the exam in the fifth.
    EXPECT_EQ(month(3).body, "7%%%10%45");
    EXPECT_EQ(month(10).body, "%%%9%");
    ASSERT_EQ(update("Quiz3_1", "8", m_studentId).status, 200);
    // A second write for the same key replaces the mark and leaves the other marks of the month as
    // they were.
    EXPECT_EQ(month(3).body, "8%%%10%45");
}

// Ten months, each "q1%q2%q3%q4%exam$"; `marks` puts texts at (month, slot 0-3 quiz, 4 exam).
std::string allMonths(const std::vector<std::tuple<int, int, std::string>>& marks) {
    // Starts with every slot empty, so only the marks given have to be named. Months count from 1
    // and slots from 0: (3, 3, "10") lands in months[2][3], the fourth quiz of month 3.
    std::array<std::array<std::string, 5>, 10> months;
    for (const auto& [month, slot, value] : marks)
        months[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(slot)] = value;
    std::string out;
    for (const auto& m : months)
        out += m[0] + "%" + m[1] + "%" + m[2] + "%" + m[3] + "%" + m[4] + "$";
    return out;
}

TEST_P(MarksTest, AllMarksGiveEveryMonthInOrderAndOnlyThoseOfTheTeacherAsked) {
    // A student without marks still gets ten months of five empty fields, so a reader of the reply
    // can go by position alone.
    EXPECT_EQ(allMarks(student(), m_studentId).body, allMonths({}));
    ASSERT_EQ(update("Quiz1_1", "8", m_studentId).status, 200);
    ASSERT_EQ(update("Monthly_Exam_1", "45", m_studentId).status, 200);
    ASSERT_EQ(update("Quiz3_4", "10", m_studentId).status, 200);
    ASSERT_EQ(update("Monthly_Exam_10", "40", m_studentId).status, 200);
    // The same student with another teacher: those marks belong to that teacher's reply only.
    server().link(student(), m_studentId, "Omar_Hassan");
    auto [chemistry, chemistryId] = server().staff("Omar_Hassan", "chem.assistant");
    // Posted directly because update() sends as the fixture's staff, who belong to Teacher_Alpha;
    // this mark has to be stored under Omar_Hassan.
    ASSERT_EQ(chemistry
                  .post("/Update_Student.php", {{"NewValue", "3"},
                                                {"UPDATEx", "Quiz2_2"},
                                                {"Quiz2_2", "Quiz2_2"},
                                                {"AdminID", std::to_string(chemistryId)},
                                                {"ID", std::to_string(m_studentId)}})
                  .status,
              200);
    const Reply alpha = allMarks(student(), m_studentId);
    EXPECT_EQ(alpha.status, 200);
    EXPECT_EQ(alpha.body, allMonths({{1, 0, "8"}, {1, 4, "45"}, {3, 3, "10"}, {10, 4, "40"}}));
    EXPECT_EQ(allMarks(student(), m_studentId, "Omar_Hassan").body, allMonths({{2, 1, "3"}}));
}

TEST_P(MarksTest, AllMarksCarryLookAlikesForTheSeparatorsOfStoredMarks) {
    // Marks stored before every write was held to the mark rule may be any text.
    server().db().write([&](server::Connection& c) {
        // The rows are inserted past the endpoint, which would refuse such texts. The teacher's id
        // comes from a subquery, so the marks belong to the teacher the student asks about.
        for (const auto& [key, value] : {std::pair{"Quiz2_1", "7%$8"}, {"Monthly_Exam_2", "$"}})
            c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) VALUES ($1, "
                   "(SELECT id FROM teachers WHERE name = 'Teacher_Alpha'), $2, $3)",
                   {m_studentId, std::string(key), std::string(value)});
        return 0;
    });
    const std::string body = allMarks(student(), m_studentId).body;
    // Percent and dollar come back as their full-width forms, three bytes each in UTF-8, so the
    // stored text cannot be taken for a separator. The literal is split before the 8 because a hex
    // escape would otherwise take that digit in as well.
    EXPECT_EQ(body, allMonths({{2, 0,
                                "7\xEF\xBC\x85\xEF\xBC\x84"
                                "8"},
                               {2, 4, "\xEF\xBC\x84"}}));
    // Read back as the app reads it: ten months of five fields, and nothing after the last.
    const auto months = splitReply(body, '$');
    // Each of the ten months ends in a dollar, so splitting there gives an eleventh, empty part.
    // An unreplaced dollar in a mark would add a part, and an unreplaced percent would add a field
    // to its month.
    ASSERT_EQ(months.size(), 11u);
    EXPECT_EQ(months.back(), "");
    for (std::size_t m = 0; m < 10; ++m)
        EXPECT_EQ(splitReply(months[m], '%').size(), 5u) << m;
}

TEST_P(MarksTest, AllMarksAreTheSignedInStudentsOwnFromALinkedTeacher) {
    auto [other, otherId] = server().student("other"); // linked to no teacher
    Browser stranger = server().browser();
    struct Case {
        Browser* who;
        std::int64_t id;
        const char* teacher;
        int status;
    };
    // A session that may not see these marks gets 403, whatever is wrong: the id, the link or the
    // role. Only the browser that is not signed in gets 401. A teacher who does not exist is
    // answered like one who is not linked.
    const Case cases[] = {
        {&student(), m_studentId, "Teacher_Alpha", 200},
        {&student(), otherId, "Teacher_Alpha", 403},   // another student's id
        {&student(), m_studentId, "Omar_Hassan", 403}, // a teacher not linked
        {&student(), m_studentId, "Nobody_Here", 403},
        {&other, m_studentId, "Teacher_Alpha", 403},
        {&other, otherId, "Teacher_Alpha", 403},
        {&staff(), m_studentId, "Teacher_Alpha", 403},
        {&staff(), m_staffId, "Teacher_Alpha", 403},
        {&stranger, m_studentId, "Teacher_Alpha", 401},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allMarks(*c.who, c.id, c.teacher).status, c.status)
            << c.id << " of " << c.teacher << ", expected " << c.status;
    // The same incomplete form is a 400 for the signed-in student and a 401 for the stranger, so
    // the session is checked before the form is.
    EXPECT_EQ(student().post("/Get_All_Marks.php", {{"ID", std::to_string(m_studentId)}}).status,
              400);
    EXPECT_EQ(stranger.post("/Get_All_Marks.php", {{"ID", std::to_string(m_studentId)}}).status,
              401);
    server().clock().advance(server::Settings{}.sessionSeconds + 1);
    EXPECT_EQ(allMarks(student(), m_studentId).status, 401);
}

TEST_P(MarksTest, TheMarkSheetListsEveryStudentOfTheTeacherWithTheMarkOfTheKey) {
    auto [b, bId] = server().student("ahmed");
    server().link(b, bId, "Teacher_Alpha");
    auto [c, cId] = server().student("carol"); // of no teacher: not on the sheet
    // A name holding the reply's separators reads back whole, with look-alikes.
    server().db().write([&](server::Connection& conn) {
        conn.exec("UPDATE accounts SET name = $1 WHERE id = $2",
                  {std::string("Student ahmed 50% @home"), bId});
        return 0;
    });
    ASSERT_EQ(update("Quiz3_2", "17", m_studentId).status, 200);
    const std::string s = std::to_string(m_studentId), a = std::to_string(bId);
    // ahmed stands before mona although her account was made first, so the rows do not follow the
    // order in which accounts were added. The mark is the third field, and the at sign ends each
    // row.
    EXPECT_EQ(sheet(staff(), "Quiz3_2", m_staffId).body,
              a +
                  "%Student ahmed 50\xEF\xBC\x85 \xEF\xBC\xA0"
                  "home%@" +
                  s + "%Student mona%17@");
    // For a key without marks the same students are listed with an empty third field. Nobody is
    // left out, since the sheet is what staff fill in.
    EXPECT_EQ(sheet(staff(), "Monthly_Exam_3", m_staffId).body,
              a +
                  "%Student ahmed 50\xEF\xBC\x85 \xEF\xBC\xA0"
                  "home%@" +
                  s + "%Student mona%@");
    // Another teacher's staff see their own students only: none here.
    auto [other, otherId] = server().staff("Omar_Hassan", "chem.assistant");
    EXPECT_EQ(sheet(other, "Quiz3_2", otherId).body, "");
    // Three different refusals: a key past the tenth month is a bad request, an AdminID that is
    // not the caller's own is forbidden, and so is a student, even with the right id.
    EXPECT_EQ(sheet(staff(), "Quiz11_1", m_staffId).status, 400);
    EXPECT_EQ(sheet(staff(), "Quiz3_2", otherId).status, 403);
    EXPECT_EQ(sheet(student(), "Quiz3_2", m_studentId).status, 403);
    Browser stranger = server().browser();
    EXPECT_EQ(sheet(stranger, "Quiz3_2", m_staffId).status, 401);
}

TEST_P(MarksTest, TheMarkSheetSavesEveryRowInOneGoInTheStoredForm) {
    auto [b, bId] = server().student("ahmed");
    server().link(b, bId, "Teacher_Alpha");
    ASSERT_EQ(update("Quiz3_2", "17", m_studentId).status, 200);
    const std::string s = std::to_string(m_studentId), a = std::to_string(bId);
    // The first row clears mona's 17. The second has blanks around the id and an Arabic-Indic nine
    // before the ASCII ".5", which is read back as 9.5 below. The reply counts the rows saved,
    // cleared ones included.
    const Reply saved = save("Quiz3_2", {{s, ""}, {" " + a + " ", "\xD9\xA9.5"}});
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body, "Saved%2");
    // A blank clears the mark; Arabic-Indic digits are stored as ASCII ones.
    EXPECT_EQ(sheet(staff(), "Quiz3_2", m_staffId).body,
              a + "%Student ahmed%9.5@" + s + "%Student mona%@");
    EXPECT_EQ(save("Quiz3_2", {}).body, "Saved%0");
}

TEST_P(MarksTest, AMarkSheetWithAnyFaultyRowSavesNothingAndNamesEachFault) {
    auto [other, otherId] = server().student("other"); // linked to no teacher
    const std::string s = std::to_string(m_studentId);
    ASSERT_EQ(update("Quiz1_1", "8", m_studentId).status, 200);
    const std::string before = server().snapshot();
    // The first row is good and would turn the 8 into 9. After it come an id that is no number, a
    // student without a link, mona a second time and an id with no account, so each later row
    // brings a fault of its own.
    const Reply r = save("Quiz1_1", {{s, "9"},
                                     {"abc%", "5"},
                                     {std::to_string(otherId), "5"},
                                     {s, "6"},
                                     {std::to_string(m_studentId + 1000), "7"}});
    EXPECT_EQ(r.status, 200);
    // Faults are listed in the order of the rows, as the id sent, a caret and the reason. The
    // percent in "abc%" is replaced, and an id with no account reads the same as a student of
    // someone else. For a row given twice only the later one is named.
    EXPECT_EQ(r.body, "Not saved%abc\xEF\xBC\x85^not a student id@" + std::to_string(otherId) +
                          "^not a student of your teacher@" + s + "^given twice@" +
                          std::to_string(m_studentId + 1000) + "^not a student of your teacher@");
    const Reply marks = save("Quiz1_1", {{s, "101"}});
    EXPECT_EQ(marks.body, "Not saved%" + s + "^not a mark: a number from 0 to 100@");
    EXPECT_EQ(save("Quiz1_1", {{s, "eight"}}).body,
              "Not saved%" + s + "^not a mark: a number from 0 to 100@");
    // Covers the three refused saves together: the good first row was not written, and neither was
    // anything of the two sheets with a bad mark.
    EXPECT_EQ(server().snapshot(), before);
    EXPECT_EQ(sheet(staff(), "Quiz1_1", m_staffId).body, s + "%Student mona%8@");
}

TEST_P(MarksTest, AMalformedOrForeignMarkSheetIsRefusedWithoutAChange) {
    const std::string s = std::to_string(m_studentId);
    auto [other, otherId] = server().staff("Omar_Hassan", "chem.assistant");
    // Taken after the second staff member is made, because that account is itself a change to the
    // store.
    const std::string withStaff = server().snapshot();
    EXPECT_EQ(save("Quiz1_1", {{s, "9"}}, &student(), m_studentId).status, 403);
    EXPECT_EQ(save("Quiz1_1", {{s, "9"}}, &staff(), otherId).status, 403);
    // Here session and AdminID agree, so the request is accepted and the row is judged: mona is
    // not a student of Omar_Hassan, and the body says so instead of a 403.
    EXPECT_EQ(save("Quiz1_1", {{s, "9"}}, &other, otherId).body,
              "Not saved%" + s + "^not a student of your teacher@");
    EXPECT_EQ(save("Quiz0_1", {{s, "9"}}).status, 400);
    // Announces one row and gives its id but no Mark0. A missing field is a malformed form,
    // whereas an empty Mark0 would have cleared the mark.
    Fields noMark{
        {"AdminID", std::to_string(m_staffId)}, {"Key", "Quiz1_1"}, {"Count", "1"}, {"ID0", s}};
    EXPECT_EQ(staff().post("/Save_Mark_Sheet.php", noMark).status, 400);
    for (const char* count : {"-1", "501", "x", ""}) {
        noMark[2].second = count;
        EXPECT_EQ(staff().post("/Save_Mark_Sheet.php", noMark).status, 400) << count;
    }
    Browser stranger = server().browser();
    // The stranger's form carries the real staff member's id, filled in by default, and is still
    // answered with 401: the id in the form does not sign anyone in.
    EXPECT_EQ(save("Quiz1_1", {{s, "9"}}, &stranger).status, 401);
    EXPECT_EQ(server().snapshot(), withStaff);
}

TEST_P(MarksTest, ReadsAreAnsweredWhileAWriteWaitsForTheStore) {
    // A few connections open and idle, as in a server that has been busy, for the loops' reads.
    std::latch leased(4);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            // Each reader stays inside its read until all four have arrived, so four connections
            // are in use at the same time. Without the latch one connection could serve the
            // readers in turn.
            server().db().read([&](server::Connection&) {
                leased.arrive_and_wait();
                return 0;
            });
        });
    for (std::thread& t : readers)
        t.join();
    // Another writer holds the store; the mark's write waits behind it, on a worker.
    std::promise<void> holding, release;
    // Runs on a thread of its own because the write must stay open, holding its lock, while the
    // test sends the reads.
    std::thread holder([&] {
        server().db().write([&](server::Connection& c) {
            // SQLite has one writer at a time; PostgreSQL lets reads past this lock, not writes.
            if (server().db().dialect() == server::Dialect::Sqlite)
                c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', 'hold', 0)");
            else
                c.exec("LOCK TABLE marks IN EXCLUSIVE MODE");
            // Signalled only after the statement above has run, so the main thread goes on when
            // the lock is really held and not just when the thread has started.
            holding.set_value();
            release.get_future().wait();
        });
    });
    holding.get_future().wait();
    Reply written;
    // The update does not return before the lock is released, so it needs its own thread; done
    // here it would keep the reads below from being sent.
    std::thread writer([&] { written = update("Quiz3_1", "7", m_studentId); });
    // Each request comes on a new connection, so these reach every loop; enough of them that
    // the write has reached the store well before the last.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(month(3).body, "%%%%") << "read " << i;
    // The lock is let go only after all twenty reads were answered. A read that waited for the
    // store's writer would keep the test from getting here.
    release.set_value();
    holder.join();
    writer.join();
    // The reply was filled in by the other thread, so it may be looked at only after the join. The
    // mark read next shows that the write was delayed, not dropped.
    EXPECT_EQ(written.status, 200);
    EXPECT_EQ(month(3).body, "7%%%%");
}

TEST_P(MarksTest, MonthTheAppDoesNotKnowSendsNoKeysAndGetsAnEmptyReply) {
    const Reply r = student().post(
        "/Student_Mode.php", {{"ID", std::to_string(m_studentId)}, {"Teacher", "Teacher_Alpha"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");
}

// With valid keys the teacher who is not linked is refused with 403. Teacher is kept as the last
// field so that the next step can replace it and leave only the key at fault.
TEST_P(MarksTest, MarksOfAnotherTeacherOrOutsideTheKeyListAreRefused) {
    Fields f{{"Quiz1", "Quiz1_1"},       {"Quiz2", "Quiz1_2"},
             {"Quiz3", "Quiz1_3"},       {"Quiz4", "Quiz1_4"},
             {"Exam", "Monthly_Exam_1"}, {"ID", std::to_string(m_studentId)},
             {"Teacher", "Omar_Hassan"}};
    EXPECT_EQ(student().post("/Student_Mode.php", f).status, 403);
    f.back().second = "Teacher_Alpha";
    // Past the last month, past the last quiz, a leading zero, a column name, and a key that is
    // valid but belongs to an exam: the Quiz1 field takes quiz keys only, exactly as written.
    for (const char* bad : {"Quiz11_1", "Quiz1_5", "Quiz01_1", "name", "Monthly_Exam_1"}) {
        // Each turn starts from a fresh copy, so the form has one bad field at a time.
        Fields g = f;
        g[0].second = bad;
        EXPECT_EQ(student().post("/Student_Mode.php", g).status, 400) << bad;
    }
}

TEST_P(MarksTest, MonthIsRefusedInTheSameOrderWhetherOrNotTheFormIsWellFormed) {
    // The order of the fields matters to the variants: the key is first and replaced by index, and
    // the teacher is last, to be removed or replaced from the back.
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
    // The pairs show which check wins. Staff get 403 even when the teacher is missing, so the role
    // comes before the form, and the stranger gets 401 even with a bad key, so the session comes
    // before both. For the student a missing teacher is 400 and an unknown one 403.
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
    // Path and field name change together, as the quiz endpoint reads QuizNum and the exam
    // endpoint ExamNum. The rest of the form is the same for both.
    const auto ask = [&](const char* path, const char* field, const std::string& key) {
        return staff().post(path, {{"ID", std::to_string(m_studentId)},
                                   {"AdminID", std::to_string(m_staffId)},
                                   {field, key}});
    };
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Quiz3_2").body, "Student mona%17");
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Quiz3_3").body, "Student mona%");
    EXPECT_EQ(ask("/Get_Exam.php", "ExamNum", "Monthly_Exam_10").body, "Student mona%40");
    // Both keys are valid, but each endpoint takes only its own kind and refuses the other with
    // 400.
    EXPECT_EQ(ask("/Get_Quiz.php", "QuizNum", "Monthly_Exam_10").status, 400);
    EXPECT_EQ(ask("/Get_Exam.php", "ExamNum", "Quiz3_2").status, 400);
}

// The digits as a phone's Arabic keyboard types them.
std::string arabicIndic(const std::string& ascii) {
    // The digits 0 to 9 are U+0660 to U+0669, in UTF-8 the byte D9 followed by A0 to A9, so '7'
    // becomes D9 A7. The text must hold digits only; another character would give a meaningless
    // second byte.
    std::string out;
    for (const char c : ascii)
        out += std::string("\xD9") + static_cast<char>(0xA0 + (c - '0'));
    return out;
}

TEST_P(MarksTest, ValidateIdKnowsOnlyStudentsOfTheStaffMembersTeacher) {
    auto [other, otherId] = server().student("other"); // not linked to Teacher_Alpha
    struct Case {
        std::string id;
        bool known;
    };
    // Blanks, leading zeros and Arabic-Indic digits still lead to the same student. The staff
    // member's own id is an account but no student, and the last value does not fit in 32 bits.
    const Case cases[] = {
        {std::to_string(m_studentId), true},
        {"  00" + std::to_string(m_studentId) + " ", true},
        {arabicIndic(std::to_string(m_studentId)), true},
        {std::to_string(otherId), false},
        {std::to_string(m_staffId), false},
        {"abc", false},
        {"", false},
        {"99999999999", false},
    };
    for (const Case& c : cases) {
        const Reply r =
            staff().post("/ValidateID.php", {{"ID", c.id}, {"AdminID", std::to_string(m_staffId)}});
        // An id that is not known, or is no number at all, is an ordinary answer here: the status
        // stays 200 and the body alone says ERROR.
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
        // The value contains the field's own name, so a field written to the wrong column would be
        // seen when the right one is read.
        const std::string value = std::string("new ") + c.sent;
        EXPECT_EQ(update(c.sent, value, m_studentId).status, 200);
        EXPECT_EQ(column(c.stored), value);
    }
}

TEST_P(MarksTest, ColumnsAndKeysOutsideTheListsAreRefusedWithoutAChange) {
    // The list holds real columns that staff may not set, keys outside the months and quizzes, and
    // a piece of SQL. "name" is refused although "Name" is allowed: the names sent are matched
    // exactly and are not those of the store.
    const std::string before = server().snapshot();
    for (const char* bad : {"password_hash", "kind", "teacher_id", "name", "Quiz0_1", "q1_1",
                            "Name = 'x' --", "", "Monthly_Exam_11"})
        EXPECT_EQ(update(bad, "x", m_studentId).status, 400) << bad;
    EXPECT_EQ(update("Quiz1_1", std::string(51, '9'), m_studentId).status, 400);
    EXPECT_EQ(server().snapshot(), before);
}

// The mark rule is the app's (wire/Marks.h): the server holds every caller to it.
TEST_P(MarksTest, AMarkIsStoredInItsAsciiFormAndATextThatIsNoMarkIsRefused) {
    struct Case {
        const char* sent;
        const char* stored; // nullptr: refused
    };
    // The second case is an Arabic-Indic nine, and the third is Persian digits for 45 with blanks
    // around them. The empty text is accepted and clears the mark, so its stored form is empty and
    // not nullptr.
    const Case cases[] = {
        {"17", "17"},     {"\xD9\xA9", "9"}, {" \xDB\xB4\xDB\xB5 ", "45"},
        {"9.5", "9.5"},   {"100", "100"},    {"abc", nullptr},
        {"150", nullptr}, {"-1", nullptr},   {"", ""},
    };
    const auto add = [&](const char* quiz) {
        return staff().post("/Add_Student.php", {{"Name", "New One"},
                                                 {"Phone_Number", "01011112222"},
                                                 {"Quiz", quiz},
                                                 {"Center", "Dokki"},
                                                 {"AdminID", std::to_string(m_staffId)}});
    };
    for (const Case& c : cases) {
        // Puts a known 8 back before each case, so that a refused text must leave exactly that
        // behind. The snapshot has to come after it.
        ASSERT_EQ(update("Quiz2_1", "8", m_studentId).status, 200);
        const std::string before = server().snapshot();
        EXPECT_EQ(update("Quiz2_1", c.sent, m_studentId).status, c.stored ? 200 : 400) << c.sent;
        EXPECT_EQ(month(2).body, std::string(c.stored ? c.stored : "8") + "%%%%") << c.sent;
        if (!c.stored) {
            // The quiz mark of a new student falls under the same rule. The snapshot then shows
            // that the refusal also left no account without its mark.
            EXPECT_EQ(add(c.sent).status, 400) << c.sent;
            EXPECT_EQ(server().snapshot(), before) << c.sent;
        }
    }
    // The reply's body is the new student's id, used as it is in the request below. The
    // Arabic-Indic seven was stored as an ASCII 7, under Quiz1_1.
    const Reply added = add("\xD9\xA7");
    ASSERT_EQ(added.status, 200);
    EXPECT_EQ(staff()
                  .post("/Get_Quiz.php", {{"ID", added.body},
                                          {"AdminID", std::to_string(m_staffId)},
                                          {"QuizNum", "Quiz1_1"}})
                  .body,
              "New One%7");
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
    // std::stoll throws when the body is not a number, so an error text in place of an id fails
    // the test here.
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
    // The sibling was added with an empty quiz entry, so the name comes back with no mark after
    // the percent, not with the 8 of the first student.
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
    // Name and phone are those of an existing student, but of another teacher. The reply must give
    // a new id, since handing out mona's would give these staff access to her record.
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
    // The separation holds the other way too: Teacher_Alpha's staff may not change the record that
    // was just made for Omar_Hassan.
    EXPECT_EQ(update("Name", "x", std::stoll(added.body)).status, 403);
}

TEST_P(MarksTest, RetrieveRecordListsTheTeachersStudents) {
    const Reply r = staff().get("/Retrieve_Record.php");
    EXPECT_EQ(r.status, 200);
    // Each row is id, name and mobile number, ended by an at sign. The request has no form, so the
    // teacher can only come from the session.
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
        // The marks follow from the index, so no two students share a reply: pupil3 has 3 and 43
        // and must read "3%43". A reply that went to the wrong request would differ.
        ASSERT_EQ(update("Quiz3_1", std::to_string(i), id).status, 200);
        ASSERT_EQ(update("Monthly_Exam_3", std::to_string(40 + i), id).status, 200);
        students.push_back(b);
        ids.push_back(id);
    }
    std::vector<std::future<std::string>> outcomes;
    for (int i = 0; i < kStudents; ++i)
        outcomes.push_back(std::async(std::launch::async, [&, i] {
            // The form names only two of the five keys, and the reply has just those two fields.
            const Fields form{{"Quiz1", "Quiz3_1"},
                              {"Exam", "Monthly_Exam_3"},
                              {"ID", std::to_string(ids[i])},
                              {"Teacher", "Teacher_Alpha"}};
            const std::string expected = std::to_string(i) + "%" + std::to_string(40 + i);
            for (int n = 0; n < 60; ++n) {
                const Reply r = students[i].post("/Student_Mode.php", form);
                // Stops at the first wrong reply and returns a text that says which read of which
                // student went wrong. An empty string means that all sixty were right.
                if (r.status != 200 || r.body != expected)
                    return "read " + std::to_string(n) + " of pupil" + std::to_string(i) + ": " +
                           std::to_string(r.status) + " " + r.body;
            }
            return std::string();
        }));
    // get() waits for its thread and rethrows what the thread threw. All the checks are made here,
    // on the test's own thread.
    for (auto& o : outcomes)
        EXPECT_EQ(o.get(), "");
}

TEST_P(MarksTest, AMarkAnotherProcessCommitsIsReadByTheNextRequest) {
    // The loops read on connections of their own; none may keep reading an older state once
    // it is idle, whoever committed the newer one.
    ASSERT_EQ(update("Quiz3_1", "7", m_studentId).status, 200);
    // Repeated so that the connections of the loops have already read the 7 and sit idle when the
    // newer mark is committed.
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(month(3).body, "7%%%%");
    // A second handle on the same store, opened apart from the server's own, stands for the other
    // process: the server is not told of what it writes.
    const auto other = server::openDb(server().storeUrl(), 1);
    other->write([&](server::Connection& c) {
        c.exec("UPDATE marks SET value = '9' WHERE student_id = $1 AND mark_key = 'Quiz3_1'",
               {m_studentId});
    });
    // Several reads again, since a single one might happen to use a connection that had not seen
    // the older mark.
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
        // Ends the sessions that carry the application name of PgPipe and no others. The query
        // gives one row for each session it matched.
        return c.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE application_name = $1",
                      {std::string(server::PgPipe::kApplicationName)});
    });
    // Without this check the test would pass for nothing if no connection had been there to cut.
    ASSERT_FALSE(cut.empty());
    // The first read after the cut may meet a dead connection, and even that one has to be
    // answered in full: no read is allowed to fail while connections are replaced.
    for (int n = 0; n < 20; ++n) {
        const Reply r = month(3);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "7%%%%");
    }
}

SABORA_ON_EVERY_STORE(MarksTest);

} // namespace
} // namespace sabora::test
