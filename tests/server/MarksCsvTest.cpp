// A teacher's marks as CSV through the admin commands and the staff endpoints: the sheet that
// export writes, and an import that checks every row and then writes all of it or nothing.
#include "AccessMatrix.h"
#include "RawClient.h"
#include "StoreTest.h"
#include "tests/support/ChildProcess.h"

#include <fstream>

namespace sabora::test {
namespace {

// Who may export and import: the staff of the sheet's teacher alone (AccessTest).
std::vector<AccessRequest> csvAccessRows(const AccessIds& ids) {
    // Both requests name the staff member's own id. The import carries one whole sheet, a header
    // and a row giving the student 9 for Quiz1_1, so that the rightful caller sends something the
    // server can read.
    return {{"/Export_Marks.php", {{"AdminID", ids.staff}}},
            {"/Import_Marks.php",
             {{"AdminID", ids.staff}, {"CSV", "id,name,Quiz1_1\r\n" + ids.student + ",m,9\r\n"}}}};
}
SABORA_ACCESS_ROWS(Rightful::Staff, csvAccessRows);

// Teacher_Alpha's students: mona (registered, with the session of ClassTest) and three more
// whose names need quoting or are Arabic; Teacher_Beta's student 3001. Marks go in through the
// grade-entry endpoint, as staff type them.
class MarksCsvTest : public ClassTest {
protected:
    // Builds the state that sheet() spells out. Rows are expected in ascending id, which is why
    // the students get fixed numbers from 2001 on, and the marks leave one student with none at
    // all (2003) and one key with only a cleared mark.
    void SetUp() override {
        ClassTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_LT(m_studentId, 2001); // mona's row comes first
        server().addTeacher("Teacher_Beta", "Chemistry");
        addStudent(2001, "منى أحمد", "Teacher_Alpha");
        addStudent(2002, "Ali, \"Junior\"", "Teacher_Alpha");
        addStudent(2003, "Line\r\nTwo", "Teacher_Alpha");
        addStudent(3001, "Beta Student", "Teacher_Beta");
        mark(m_studentId, "Quiz1_1", "8");
        mark(m_studentId, "Monthly_Exam_1", "45");
        mark(2001, "Quiz2_1", "9.5");
        mark(2001, "Quiz3_1", "7");
        mark(2001, "Quiz3_1", ""); // cleared: no column of its own
        mark(2002, "Quiz1_1", "10");
    }

    // Writes the account and its link straight into the store, since these tests need fixed ids
    // and names with quotes or line breaks. The teacher must have been added before: the id is
    // taken from the first row of the lookup, with no check that there is one.
    void addStudent(std::int64_t id, const std::string& name, const std::string& teacher) {
        server().db().write([&](server::Connection& c) {
            c.exec("INSERT INTO accounts (id, kind, name, created_at) VALUES ($1, 's', $2, 0)",
                   {id, name});
            const server::Rows t = c.exec("SELECT id FROM teachers WHERE name = $1", {teacher});
            c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2)",
                   {id, t.integer(0, 0)});
        });
    }

    // The key travels twice, as the value of UPDATEx and as a field that bears its name. A failed
    // ASSERT leaves only this helper, so the caller goes on with the failure recorded.
    void mark(std::int64_t id, const std::string& key, const std::string& value) {
        const Reply r = staff().post("/Update_Student.php", {{"NewValue", value},
                                                             {"UPDATEx", key},
                                                             {key, key},
                                                             {"AdminID", std::to_string(m_staffId)},
                                                             {"ID", std::to_string(id)}});
        ASSERT_EQ(r.status, 200) << r.body;
    }

    // Gives the reply as it comes, name and mark joined by a percent, for instance "Student
    // mona%9.5". The status is not looked at, so a refusal shows up as a body that differs from
    // the expected one.
    std::string quiz(std::int64_t id, const std::string& key) {
        return staff()
            .post("/Get_Quiz.php", {{"ID", std::to_string(id)},
                                    {"AdminID", std::to_string(m_staffId)},
                                    {"QuizNum", key}})
            .body;
    }

    // The real program's admin command on this test's store.
    Finished program(const std::vector<std::string>& args) {
        // The --db option stands before the command here; the first test also runs the program
        // with it after the command, and both orders have to work.
        std::vector<std::string> argv{SABORA_SERVER_BINARY, "admin", "--db", server().storeUrl()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runToEnd(argv);
    }

    std::string mona() const { return std::to_string(m_studentId); }

    // The mark sheet's export and import, as the signed-in staff member sends them.
    Reply exportBy(Browser& who, std::int64_t admin) {
        return who.post("/Export_Marks.php", {{"AdminID", std::to_string(admin)}});
    }
    Reply importBy(Browser& who, std::int64_t admin, const std::string& csv) {
        return who.post("/Import_Marks.php", {{"AdminID", std::to_string(admin)}, {"CSV", csv}});
    }

    // The sheet of the fixture: the keys with a mark in month order, then the cells.
    std::string sheet() const {
        // Month order puts the exam of month 1 before the first quiz of month 2. Quiz3_1 has no
        // column because its only mark was cleared, and 2003 keeps a row of empty cells. A name
        // with a comma, a quote or a line break is quoted, with its inner quotes doubled.
        return "id,name,Quiz1_1,Monthly_Exam_1,Quiz2_1\r\n" + mona() +
               ",Student mona,8,45,\r\n"
               "2001,منى أحمد,,,9.5\r\n"
               "2002,\"Ali, \"\"Junior\"\"\",10,,\r\n"
               "2003,\"Line\r\nTwo\",,,\r\n";
    }
};

TEST_P(MarksCsvTest, ExportImportUnchangedAndExportAgainGiveTheSameBytes) {
    TempDir dir;
    const std::string file = dir.path() + "/marks.csv";
    // The program runs as a process of its own on the store that the test's server also uses, so
    // the marks typed in through the endpoint must already be committed when it reads them.
    const Finished exported = program({"export-marks", "--teacher", "Teacher_Alpha", file});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    EXPECT_EQ(readFile(file), sheet());

    // The snapshot is taken after the export, so the comparison below covers the import alone. The
    // count of 0 changes shows that a cell equal to the stored mark is not reported as a change.
    const std::string before = server().snapshot();
    const Finished imported = program({"import-marks", "--teacher", "Teacher_Alpha", file});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(imported.output, "0 changes.\n");
    EXPECT_EQ(server().snapshot(), before);

    // Standard output without FILE, and --db after the command.
    const Finished again = runToEnd({SABORA_SERVER_BINARY, "admin", "export-marks", "--db",
                                     server().storeUrl(), "--teacher", "Teacher_Alpha"});
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output, readFile(file));
}

TEST_P(MarksCsvTest, ANameThatWouldRunAsASpreadsheetFormulaIsExportedAsText) {
    struct Case {
        std::int64_t id;
        const char* name;
        const char* cell;
    };
    // A name that begins with =, +, - or @ gets an apostrophe in front. The first case also holds
    // quotes, so its cell is quoted as a whole after the apostrophe is added. An equals sign
    // further in, as in the last case, changes nothing.
    const Case cases[] = {
        {2004, "=HYPERLINK(\"http://x.example\")", "\"'=HYPERLINK(\"\"http://x.example\"\")\""},
        {2005, "+1+1", "'+1+1"},
        {2006, "-2", "'-2"},
        {2007, "@SUM(A1)", "'@SUM(A1)"},
        {2008, "Sara = Top", "Sara = Top"},
    };
    for (const Case& c : cases)
        addStudent(c.id, c.name, "Teacher_Alpha");
    const auto r =
        server().admin({"export-marks", "--teacher", "Teacher_Alpha", "--key", "Quiz1_1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // None of these students has a mark, so what follows the name is one comma and an empty
    // Quiz1_1 cell before the line end.
    for (const Case& c : cases)
        EXPECT_NE(r.out.find(std::to_string(c.id) + "," + c.cell + ",\r\n"), std::string::npos)
            << c.name << "\n"
            << r.out;
    // The export still imports as it is: names are never written.
    TempDir dir;
    const std::string file = dir.path() + "/marks.csv";
    // Binary mode keeps the CRLF line ends as they were exported. The stream is a temporary, so it
    // is flushed and closed at the end of this statement, before the program opens the file.
    std::ofstream(file, std::ios::binary) << r.out;
    const std::string before = server().snapshot();
    const Finished imported = program({"import-marks", "--teacher", "Teacher_Alpha", file});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(MarksCsvTest, ExportGivesTheKeysAskedForInTheirOrder) {
    // No student has a mark for Monthly_Exam_2, yet it gets its column: a key asked for by name is
    // exported even when empty, unlike in an export without --key.
    const auto r = server().admin({"export-marks", "--teacher", "Teacher_Alpha", "--key",
                                   "Monthly_Exam_2", "--key", "Quiz1_1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "id,name,Monthly_Exam_2,Quiz1_1\r\n" + mona() +
                         ",Student mona,,8\r\n"
                         "2001,منى أحمد,,\r\n"
                         "2002,\"Ali, \"\"Junior\"\"\",,10\r\n"
                         "2003,\"Line\r\nTwo\",,\r\n");
    // A teacher whose students have no mark yet: the two fixed columns.
    EXPECT_EQ(server().admin({"export-marks", "--teacher", "Teacher_Beta"}).out,
              "id,name\r\n3001,Beta Student\r\n");
}

TEST_P(MarksCsvTest, ImportWritesWhatTheGradeEntryWouldAndNotTheNames) {
    // The dash reads the sheet from standard input. The rows mix what real files hold:
    // Arabic-Indic and Persian digits, blanks around a mark, a line ended by LF alone, an empty
    // name and an empty last line.
    const auto r = server().admin({"import-marks", "--teacher", "Teacher_Alpha", "-"},
                                  "id,name,Quiz1_1,Monthly_Exam_1,Quiz4_4\r\n" + mona() +
                                      ",Renamed,٩٫٥,,\r\n"
                                      "2001,منى أحمد, ۷ ,,100\n"
                                      "2002,,10,,\r\n\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Only cells that differ are listed, in the order of rows and columns. The blank exam cell
    // clears mona's 45, while her blank Quiz4_4 was blank before and the 10 of 2002 is already
    // stored, which leaves four changes.
    EXPECT_EQ(r.out, mona() + " Quiz1_1: 8 -> 9.5\n" + mona() +
                         " Monthly_Exam_1: 45 -> (blank)\n"
                         "2001 Quiz1_1: (blank) -> 7\n"
                         "2001 Quiz4_4: (blank) -> 100\n"
                         "4 changes.\n");
    // The sheet called her "Renamed", but the name that comes back is the stored one: the name
    // column has to be there, and its text is not written.
    EXPECT_EQ(quiz(m_studentId, "Quiz1_1"), "Student mona%9.5");
    EXPECT_EQ(quiz(2001, "Quiz1_1"), "منى أحمد%7");
    EXPECT_EQ(quiz(2001, "Quiz4_4"), "منى أحمد%100");
    EXPECT_EQ(student()
                  .post("/Student_Mode.php", {{"Quiz1", "Quiz1_1"},
                                              {"Quiz2", "Quiz1_2"},
                                              {"Quiz3", "Quiz1_3"},
                                              {"Quiz4", "Quiz1_4"},
                                              {"Exam", "Monthly_Exam_1"},
                                              {"ID", mona()},
                                              {"Teacher", "Teacher_Alpha"}})
                  .body,
              "9.5%%%%");
}

TEST_P(MarksCsvTest, EveryBadRowIsListedAndNothingIsWritten) {
    const std::string header = "id,name,Quiz1_1\r\n";
    // Put ahead of the bad rows, this would turn mona's stored 8 into 7, so an import that wrote
    // the good rows before it met a bad one would show in the snapshot.
    const std::string good = mona() + ",Student mona,7\r\n"; // a change, were it written
    struct Case {
        std::string csv;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {header + good + "999999,Nobody,5\r\n", {"line 3: no student with id 999999"}},
        {header + good + std::to_string(m_staffId) + ",Staff,5\r\n",
         {"line 3: no student with id " + std::to_string(m_staffId)}},
        {header + good + "3001,Beta Student,5\r\n",
         {"line 3: student 3001 is not a student of Teacher_Alpha"}},
        {header + good + "abc,Nobody,5\r\n", {"line 3: \"abc\" is not a student id"}},
        {header + good + "2001,a,-1\r\n2002,b,101\r\n2003,c,1e2\r\n",
         {"line 3: Quiz1_1 \"-1\" is not a mark", "line 4: Quiz1_1 \"101\" is not a mark",
          "line 5: Quiz1_1 \"1e2\" is not a mark"}},
        {"id,name,Quiz11_1\r\n" + good,
         {"line 1: column 3 \"Quiz11_1\" is not id, name or an assessment key"}},
        {"id,name,Quiz1_1,Quiz1_1\r\n" + mona() + ",m,7,7\r\n",
         {"line 1: column \"Quiz1_1\" appears twice"}},
        {"name,Quiz1_1\r\nStudent mona,7\r\n", {"line 1: no \"id\" column"}},
        {"id,Quiz1_1\r\n" + mona() + ",7\r\n", {"line 1: no \"name\" column"}},
        {header + good + "2001,\"منى,5\r\n2002,b,5\r\n", {"line 3: a quoted field is not closed"}},
        {header + good + "2001,منى\r\n2002,b,5,6\r\n",
         {"line 3: 2 fields, but the header has 3", "line 4: 4 fields, but the header has 3"}},
        {header + good + mona() + ",again,9\r\n",
         {"line 3: student " + mona() + " again (first on line 2)"}},
        // A name over two lines: the next record starts on the physical line after it.
        {header + "2003,\"Line\r\nTwo\",5\r\n999999,x,5\r\n",
         {"line 4: no student with id 999999"}},
        {"", {"line 1: no header row"}},
    };
    // One snapshot serves all the cases, because no case may change the store; the first that does
    // is named by its CSV text in the failure message.
    const std::string before = server().snapshot();
    for (const Case& c : cases) {
        const auto r = server().admin({"import-marks", "--teacher", "Teacher_Alpha", "-"}, c.csv);
        EXPECT_EQ(r.status, 1) << c.csv;
        EXPECT_EQ(r.out, "") << c.csv;
        EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
        // Each expected line is looked for inside the error text, so the message may say more
        // after it, but a case with several bad rows needs all of them reported by the one run.
        for (const std::string& line : c.reported)
            EXPECT_NE(r.err.find(line), std::string::npos) << c.csv << "\n" << r.err;
        EXPECT_EQ(server().snapshot(), before) << c.csv;
    }
}

TEST_P(MarksCsvTest, ARefusedImportByTheProgramSaysWhereAndExitsNonZero) {
    TempDir dir;
    const std::string file = dir.path() + "/marks.csv";
    {
        // The inner block closes the stream, so the whole file is on disk before the program
        // starts to read it.
        std::ofstream out(file, std::ios::binary);
        out << "id,name,Quiz1_1\r\n" << mona() << ",m,7\r\n3001,b,x\r\n";
    }
    const std::string before = server().snapshot();
    const Finished r = program({"import-marks", "--teacher", "Teacher_Alpha", file});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("line 3: student 3001 is not a student of Teacher_Alpha"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("line 3: Quiz1_1 \"x\" is not a mark"), std::string::npos) << r.errors;
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(MarksCsvTest, DryRunSaysWhatWouldChangeAndChangesNothing) {
    const std::string before = server().snapshot();
    const auto r = server().admin({"import-marks", "--teacher", "Teacher_Alpha", "--dry-run", "-"},
                                  "id,name,Quiz1_1,Monthly_Exam_1\r\n" + mona() + ",m,9,\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The changes are worded as in a real import, with the old and the new mark, and only the last
    // line tells them apart. The trailing empty cell counts as a change here because mona has a 45
    // to clear.
    EXPECT_EQ(r.out, mona() + " Quiz1_1: 8 -> 9\n" + mona() +
                         " Monthly_Exam_1: 45 -> (blank)\n"
                         "2 changes (dry run: nothing written).\n");
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(MarksCsvTest, CommandsGivenWronglyAreRefusedAndChangeNothing) {
    // A sheet that would import without fault and change mona's 8 to 9. It is fed to each command
    // below, so one that went ahead in spite of its wrong arguments would alter the snapshot.
    const std::string csv = "id,name,Quiz1_1\r\n" + mona() + ",m,9\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"export-marks"}, "needs --teacher"},
        {{"export-marks", "--teacher", "Nobody"}, "no teacher named Nobody"},
        {{"export-marks", "--teacher", "Teacher_Alpha", "--key", "Quiz0_1"},
         "not an assessment key"},
        {{"export-marks", "--teacher", "Teacher_Alpha", "--key", "Quiz1_1", "--key", "Quiz1_1"},
         "given twice"},
        {{"export-marks", "--teacher", "Teacher_Alpha", "--dry-run"}, "unknown option --dry-run"},
        {{"export-marks", "--teacher", "Teacher_Alpha", "a.csv", "b.csv"}, "at most one FILE"},
        {{"import-marks", "--teacher", "Teacher_Alpha"}, "needs one FILE"},
        {{"import-marks", "--teacher", "Nobody", "-"}, "no teacher named Nobody"},
        {{"import-marks", "--teacher", "Teacher_Alpha", "--key", "Quiz1_1", "-"},
         "unknown option --key"},
        {{"import-marks", "--teacher", "Teacher_Alpha", "/no/such/marks.csv"}, "cannot read"},
    };
    const std::string before = server().snapshot();
    for (const Case& c : cases) {
        const auto r = server().admin(c.args, csv);
        // The message carries the expected text, since the cases differ in their arguments alone
        // and the CSV would not tell which one failed.
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    }
    EXPECT_EQ(server().snapshot(), before);
}

TEST_P(MarksCsvTest, TheStaffEndpointsExportAndImportTheSameSheetAsTheCommands) {
    const Reply exported = exportBy(staff(), m_staffId);
    ASSERT_EQ(exported.status, 200) << exported.body;
    EXPECT_EQ(exported.body, sheet());
    const std::string before = server().snapshot();
    // The number is the count of changes, and nothing follows the second percent because there is
    // no change to list. The reply can be sent back just as it was exported.
    EXPECT_EQ(importBy(staff(), m_staffId, exported.body).body, "Imported%0%");
    EXPECT_EQ(server().snapshot(), before);

    const Reply imported =
        importBy(staff(), m_staffId,
                 "id,name,Quiz1_1,Monthly_Exam_1\r\n" + mona() + ",m,9,\r\n2002,b,10,50\r\n");
    // Each change reads id, key, old mark and new mark, joined by carets and ended by an at sign.
    // A missing side stays empty: "45^" is a mark cleared and "^^50" is one entered for the first
    // time. The 10 sent for 2002 equals the stored one, so three changes remain of the four cells.
    EXPECT_EQ(imported.body, "Imported%3%" + mona() + "^Quiz1_1^8^9@" + mona() +
                                 "^Monthly_Exam_1^45^@2002^Monthly_Exam_1^^50@");
    EXPECT_EQ(quiz(m_studentId, "Quiz1_1"), "Student mona%9");
    EXPECT_EQ(staff()
                  .post("/Get_Exam.php", {{"ID", "2002"},
                                          {"AdminID", std::to_string(m_staffId)},
                                          {"ExamNum", "Monthly_Exam_1"}})
                  .body,
              "Ali, \"Junior\"%50");
}

TEST_P(MarksCsvTest, AnUploadWithABadRowChangesNothingAndListsEveryProblemLine) {
    const std::string before = server().snapshot();
    const Reply r = importBy(staff(), m_staffId,
                             "id,name,Quiz1_1\r\n" + mona() +
                                 ",m,7\r\n3001,Beta Student,5\r\n2001,a,50%\r\n2002,b,9\r\n");
    // A sheet refused for its rows is still answered with 200, and the refusal is told in the
    // body. The 413 below is different: there the request itself is turned down.
    ASSERT_EQ(r.status, 200) << r.body;
    // The student's own text comes back with look-alikes for the reply's separators.
    EXPECT_EQ(r.body, "Not imported%line 3: student 3001 is not a student of your teacher@"
                      "line 4: Quiz1_1 \"50\xEF\xBC\x85\" is not a mark: a number from 0 to 100, "
                      "or blank@");
    EXPECT_EQ(server().snapshot(), before);
    // A sheet past the server's bound for an import is refused whole, before it is read.
    RawClient big(server().port());
    // Only the headers and the first bytes of the body are sent, while Content-Length announces
    // one byte more than the bound. The refusal therefore has to come from the announced length,
    // as the rest does not arrive.
    big.send("POST /Import_Marks.php HTTP/1.1\r\nHost: x\r\nCookie: " + staff().cookie() +
             "\r\nContent-Length: " + std::to_string(server::Settings{}.maxLargeBodyBytes + 1) +
             "\r\n\r\nAdminID=" + std::to_string(m_staffId) + "&CSV=id%2Cname%0D%0A");
    const std::vector<RawReply> refused = big.replies(1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, 413);
    EXPECT_EQ(server().snapshot(), before);
}

// A real class's sheet, past the bound of every other request, goes in one upload: three
// hundred students with a few marks each, names in Arabic script as many are.
TEST_P(MarksCsvTest, AWholeClassesSheetIsImportedInOneUpload) {
    constexpr int kStudents = 300;
    const std::vector<std::string> keys = {"Quiz1_1", "Quiz1_2", "Quiz2_1", "Monthly_Exam_1"};
    // All the accounts and links go in with a single write, and the teacher's id is looked up once
    // for the 300 students. Their ids run from 5000 to 5299, clear of those the fixture uses.
    server().db().write([&](server::Connection& c) {
        const server::Rows t = c.exec("SELECT id FROM teachers WHERE name = 'Teacher_Alpha'");
        for (int i = 0; i < kStudents; ++i) {
            c.exec("INSERT INTO accounts (id, kind, name, created_at) VALUES ($1, 's', $2, 0)",
                   {std::int64_t{5000 + i}, "طالب رقم " + std::to_string(i)});
            c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2)",
                   {std::int64_t{5000 + i}, t.integer(0, 0)});
        }
    });
    std::string csv = "id,name";
    for (const std::string& key : keys)
        csv += "," + key;
    csv += "\r\n";
    // The marks follow from the index, so single students can be checked below: 123 gives 3, 7.5,
    // 9 and 43, and 0 gives an exam mark of 40.
    for (int i = 0; i < kStudents; ++i)
        csv += std::to_string(5000 + i) + ",طالب رقم " + std::to_string(i) + "," +
               std::to_string(i % 10) + ",7.5,9,4" + std::to_string(i % 10) + "\r\n";
    const Fields form{{"AdminID", std::to_string(m_staffId)}, {"CSV", csv}};
    // Guards the point of the test. If the form shrank or the usual bound grew, the upload would
    // pass under the ordinary limit and show nothing about the larger one.
    ASSERT_GT(formEncode(form).size(), server::Settings{}.maxBodyBytes * 3 / 2);

    const Reply r = staff().post("/Import_Marks.php", form);
    ASSERT_EQ(r.status, 200) << r.body.substr(0, 200);
    // Each of the 300 students had no mark before, so all four cells of a row are changes and the
    // count is 1200. Only the start is compared, as the list that follows is long.
    EXPECT_TRUE(r.body.starts_with("Imported%" + std::to_string(kStudents * keys.size()) + "%"))
        << r.body.substr(0, 200);
    EXPECT_EQ(quiz(5299, "Quiz1_2"), "طالب رقم 299%7.5");
    EXPECT_EQ(quiz(5123, "Quiz1_1"), "طالب رقم 123%3");
    EXPECT_EQ(staff()
                  .post("/Get_Exam.php", {{"ID", "5000"},
                                          {"AdminID", std::to_string(m_staffId)},
                                          {"ExamNum", "Monthly_Exam_1"}})
                  .body,
              "طالب رقم 0%40");
}

TEST_P(MarksCsvTest, StaffReachOnlyTheirOwnTeachersSheetAndStudentsNone) {
    // Staff of the other teacher see the one student of Teacher_Beta, who has no marks, so their
    // sheet has the two fixed columns and a single row.
    auto [beta, betaId] = server().staff("Teacher_Beta", "beta.staff");
    EXPECT_EQ(exportBy(beta, betaId).body, "id,name\r\n3001,Beta Student\r\n");
    const std::string before = server().snapshot();
    // Naming a student of another teacher is a fault of the row, not of the request: the reply
    // lists it by line. A wrong AdminID, as below, is answered with 403.
    EXPECT_EQ(importBy(beta, betaId, "id,name,Quiz1_1\r\n" + mona() + ",m,1\r\n").body,
              "Not imported%line 2: student " + mona() + " is not a student of your teacher@");
    // Another staff member's id, or a student's, is refused before anything is read.
    const std::string csv = "id,name,Quiz1_1\r\n3001,b,1\r\n";
    EXPECT_EQ(exportBy(beta, m_staffId).status, 403);
    EXPECT_EQ(importBy(beta, m_staffId, csv).status, 403);
    EXPECT_EQ(exportBy(student(), m_studentId).status, 403);
    EXPECT_EQ(importBy(student(), m_studentId, csv).status, 403);
    EXPECT_EQ(server().snapshot(), before);
}

SABORA_ON_EVERY_STORE(MarksCsvTest);

} // namespace
} // namespace sabora::test
