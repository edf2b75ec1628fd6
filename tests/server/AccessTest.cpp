// The access matrix: every endpoint that needs a session, called by someone who may not, is
// refused with a 4xx and changes nothing. Rows below, and those an endpoint's own test file
// registers (AccessMatrix.h).
#include "AccessMatrix.h"
#include "StoreTest.h"
#include "server/push/Keys.h"
#include "server/push/Vapid.h"

#include <set>

namespace sabora::test {

// Sends lists of requests to a test server as callers who may not make them, and compares the
// server's snapshot before and after each one. The fixture's builders write the lists, and
// withRegistered adds the rows that other test files put into accessRows() during static
// initialisation. That registry is a function-local static, so it exists at the first
// registration, whatever order the files are initialised in. The same builders feed the test that
// the rightful caller gets 200, so a malformed row fails there instead of passing here as a
// refusal. SetUp must run before a builder is called, because it fills in the ids and the code.
std::vector<AccessRows>& accessRows() {
    static std::vector<AccessRows> rows;
    return rows;
}

// The result exists only so that SABORA_ACCESS_ROWS can initialise a constant with the call. Order
// across test files is not fixed, so no row may rely on another file's rows having come before it.
// A function registered twice gives its rows twice.
bool addAccessRows(AccessRows rows) {
    accessRows().push_back(rows);
    return true;
}

namespace {

using Request = AccessRequest;

// Teacher_Alpha's class, and Teacher_Beta with a student and a staff member of its own.
class AccessTest : public ClassTest {
protected:
    void SetUp() override {
        ClassTest::SetUp();
        // A skip in the base set-up returns from that function only, so it has to be asked for
        // here before the server is used.
        if (IsSkipped())
            return;
        server().addTeacher("Teacher_Beta", "Physics");
        auto [t, tid] = server().student("beta.student");
        server().link(t, tid, "Teacher_Beta");
        auto [b, bid] = server().staff("Teacher_Beta", "beta.staff");
        // The browsers are moved only after link has used the student's session; t and b must not
        // be used past this point. The members are optional because there is no browser to hold
        // until the server is up.
        m_betaStudent.emplace(std::move(t));
        m_betaStaff.emplace(std::move(b));
        m_s = std::to_string(m_studentId);
        m_a = std::to_string(m_staffId);
        m_b = std::to_string(bid);
        // at(0) throws when no code came back, so a failed issue stops here and not later as a
        // puzzling refusal.
        m_code = server().issueCodes("Teacher_Alpha", 1).at(0);
        // Done in set-up so that whatever it writes to the store is there before the first
        // snapshot is taken.
        server::push::Vapid::fromStore(server().db(), ""); // as sabora-server makes it at start
    }

    // What the student of Teacher_Alpha may send.
    std::vector<Request> studentRequests() const {
        // TheRightfulCallerIsServed sends these in order to one server, so the row that saves the
        // subscription stays ahead of the one that deletes it. Each row carries the student's id,
        // which the staff tests swap for another.
        std::vector<Request> out{
            {"/Check_Code.php", {{"Code", m_code}, {"Teacher", "Teacher_Alpha"}, {"ID", m_s}}},
            {"/GetTeachers.php",
             {{"ID", m_s}, {"T_List0", "Teacher Alpha"}, {"NumOfTeachers", "1"}}},
            {"/Student_Mode.php",
             {{"Quiz1", "Quiz1_1"},
              {"Quiz2", "Quiz1_2"},
              {"Quiz3", "Quiz1_3"},
              {"Quiz4", "Quiz1_4"},
              {"Exam", "Monthly_Exam_1"},
              {"ID", m_s},
              {"Teacher", "Teacher_Alpha"}}},
            {"/Get_All_Marks.php", {{"ID", m_s}, {"Teacher", "Teacher_Alpha"}}},
            {"/Save_Subscription.php",
             {{"ID", m_s},
              {"endpoint", kPushEndpoint},
              {"p256dh", m_browserKey},
              {"auth", server::push::base64Url("0123456789abcdef")}}},
            {"/Delete_Subscription.php", {{"ID", m_s}, {"endpoint", kPushEndpoint}}},
        };
        return withRegistered(Rightful::Student, std::move(out));
    }

    // What the staff member of Teacher_Alpha may send, about the student of Teacher_Alpha.
    std::vector<Request> staffRequests() const {
        // /Update_Student.php has two rows, one for a mark and one for the name, so wrong callers
        // try both kinds of change. When the staff member sends the list, the name becomes "x" on
        // the way; rows after it find the student by id. The removal asks for 1-1-2030 while the
        // row before it uploads 01-01-2025, so it does not undo that upload.
        std::vector<Request> out{
            {"/ValidateID.php", {{"ID", m_s}, {"AdminID", m_a}}},
            {"/Update_Student.php",
             {{"NewValue", "9"},
              {"UPDATEx", "Quiz1_1"},
              {"Quiz1_1", "Quiz1_1"},
              {"AdminID", m_a},
              {"ID", m_s}}},
            {"/Update_Student.php",
             {{"NewValue", "x"},
              {"UPDATEx", "Name"},
              {"Name", "Name"},
              {"AdminID", m_a},
              {"ID", m_s}}},
            {"/Get_Quiz.php", {{"ID", m_s}, {"AdminID", m_a}, {"QuizNum", "Quiz1_1"}}},
            {"/Get_Exam.php", {{"ID", m_s}, {"AdminID", m_a}, {"ExamNum", "Monthly_Exam_1"}}},
            {"/Get_Mark_Sheet.php", {{"AdminID", m_a}, {"Key", "Quiz1_1"}}},
            {"/Save_Mark_Sheet.php",
             {{"AdminID", m_a}, {"Key", "Quiz1_1"}, {"Count", "1"}, {"ID0", m_s}, {"Mark0", "9"}}},
            {"/Add_Student.php",
             {{"Name", "N"},
              {"Phone_Number", "01000000000"},
              {"Quiz", "5"},
              {"Center", "C"},
              {"AdminID", m_a}}},
            {"/Upload_Announcements.php", {{"announcement", "x%01-01-2025"}, {"AdminID", m_a}}},
            {"/Remove_Announcement.php",
             {{"day", "1"}, {"month", "1"}, {"year", "2030"}, {"AdminID", m_a}}},
            {"/Upload_Answers.php", {{"toUpload", "u"}, {"AdminID", m_a}, {"quizNum", "q1_1"}}},
            {"/Upload_Exam_Answers.php", {{"toUpload", "u"}, {"AdminID", m_a}, {"examNum", "e1"}}},
            {"/Update_Schedule.php", {{"AdminID", m_a}, {"ScheduleLink", "u"}}},
            {"/Update_Resources.php", {{"toUpdate", "t@u"}, {"AdminID", m_a}}},
            {"/Upload_Location.php", {{"AdminID", m_a}, {"locAd", "n^a"}}},
        };
        return withRegistered(Rightful::Staff, std::move(out));
    }

    // Teacher_Alpha's content.
    std::vector<Request> contentRequests() const {
        std::vector<Request> out;
        // These six take the field "teacher" in lower case; the schedule below takes "Teacher",
        // which is why it stays out of the loop.
        for (const char* path :
             {"/Get_Announcements.php", "/Get_Guide_Answers.php", "/Get_Exams_Answers.php",
              "/Get_Resources.php", "/Get_Videos.php", "/Get_Locations.php"})
            out.push_back({path, {{"teacher", "Teacher_Alpha"}}});
        out.push_back({"/Read_Schedule.php", {{"Teacher", "Teacher_Alpha"}}});
        return withRegistered(Rightful::Content, std::move(out));
    }

    // Takes the fixture's own rows by value and puts the registered ones of the same Rightful
    // after them. The row functions run again on each call, so their rows carry the ids of the
    // current test and not those of an earlier one.
    std::vector<Request> withRegistered(Rightful who, std::vector<Request> out) const {
        const AccessIds ids{m_s, m_a, m_code, m_browserKey, kPushEndpoint};
        // The vector a row function returns lives until its inner loop ends, so its requests can
        // be moved out.
        for (const AccessRows& rows : accessRows())
            if (rows.who == who)
                for (Request& r : rows.rows(ids))
                    out.push_back(std::move(r));
        return out;
    }

    // Teacher_Alpha's content read by a GET, its teacher in the query.
    static std::vector<Request> contentGets() {
        // Kept apart from contentRequests because the rightful caller's test posts those rows. The
        // true at the end makes expectRefused send a GET, and the matrix test cuts the query off
        // the path.
        return {{"/Open_Schedule.php?teacher=Teacher_Alpha", {}, true}};
    }

    // Works on a copy, so the caller's fields stay as they were. A field that is not there is not
    // added: a row without "AdminID" comes back unchanged.
    static Fields with(Fields f, const std::string& field, const std::string& value) {
        for (auto& [k, v] : f)
            if (k == field)
                v = value;
        return f;
    }

    // Takes a new snapshot for each request, so a change is reported beside the path that made it.
    // The checks are EXPECT and not ASSERT, so one failing row does not hide those after it.
    void expectRefused(Browser& who, const std::vector<Request>& requests, const char* caller) {
        for (const Request& r : requests) {
            const std::string before = server().snapshot();
            const Reply reply = r.get ? who.get(r.path) : who.post(r.path, r.fields);
            // Any status from 400 to 499 counts as a refusal. A 200 or a redirect fails the first
            // check, and a 500 fails the second, since a server error is not a decision about
            // access.
            EXPECT_GE(reply.status, 400) << caller << " " << r.path << ": " << reply.body;
            EXPECT_LT(reply.status, 500) << caller << " " << r.path << ": " << reply.body;
            EXPECT_EQ(server().snapshot(), before) << caller << " " << r.path;
        }
    }

    // Joins the rows of all three groups and the GETs for the tests without a valid session.
    std::vector<Request> everything() const {
        auto all = studentRequests();
        for (auto& r : staffRequests())
            all.push_back(r);
        for (auto& r : contentRequests())
            all.push_back(r);
        for (auto& r : contentGets())
            all.push_back(r);
        // These three belong to no Rightful group, so they are added by hand. An endpoint of that
        // kind needs a line here, or the matrix test fails for it.
        all.push_back({"/Get_Our_Teachers.php", {{"subj", "Physics"}}});
        all.push_back({"/Retrieve_Record.php", {}, true});
        all.push_back({"/Get_Push_Key.php", {}});
        return all;
    }

    std::optional<Browser> m_betaStudent, m_betaStaff;
    // Shared by the rows that save and delete the subscription and by registered rows, which must
    // all name the same endpoint.
    static constexpr const char* kPushEndpoint = "https://push.example.net/sub/mona";
    // Ids as decimal text, as form fields need them: the student and the staff member of
    // Teacher_Alpha, the staff member of Teacher_Beta, then the unused code.
    std::string m_s, m_a, m_b, m_code;
    // A real generated point, because the rightful student's request with it must be answered 200.
    std::string m_browserKey = server::push::base64Url(server::push::EcKey::generate().point());
};

// Sends by POST without looking at a row's get flag, so a row registered in another file must be
// one its endpoint answers with 200 to a POST.
TEST_P(AccessTest, TheRightfulCallerIsServed) {
    // The matrix below means something only if these same requests work for their owner.
    for (const Request& r : studentRequests())
        EXPECT_EQ(student().post(r.path, r.fields).status, 200) << r.path;
    for (const Request& r : staffRequests())
        EXPECT_EQ(staff().post(r.path, r.fields).status, 200) << r.path;
    for (const Request& r : contentRequests()) {
        EXPECT_EQ(student().post(r.path, r.fields).status, 200) << r.path;
        EXPECT_EQ(staff().post(r.path, r.fields).status, 200) << r.path;
    }
    // The push key has no row in the three lists above, so both kinds of caller are checked by
    // name.
    EXPECT_EQ(student().post("/Get_Push_Key.php", {}).status, 200);
    EXPECT_EQ(staff().post("/Get_Push_Key.php", {}).status, 200);
}

TEST_P(AccessTest, EveryEndpointThatNeedsASessionIsInTheMatrix) {
    // The server's own table of rows: an endpoint added without its rows here fails.
    std::set<std::string> matrix;
    // "/Open_Schedule.php?teacher=Teacher_Alpha" is entered as "/Open_Schedule.php". Without a
    // '?', find gives npos and substr keeps the whole path.
    for (const Request& r : everything())
        matrix.insert(r.path.substr(0, r.path.find('?')));
    for (const server::Endpoint& e : server().http().endpoints()) {
        if (e.rule.access != server::Access::Public) {
            EXPECT_TRUE(matrix.contains(e.path)) << e.path << " is not in the access matrix";
        }
    }
}

TEST_P(AccessTest, NoSessionOrAForgedCookieIsRefused) {
    Browser nobody = server().browser();
    expectRefused(nobody, everything(), "no session");
    Browser forged = server().browser();
    // The cookie has the session's real name, so the refusal has to come from its value and not
    // from a missing cookie.
    forged.setCookie("sabora_session=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    expectRefused(forged, everything(), "forged cookie");
}

TEST_P(AccessTest, RefusalsTheAppReadsWithoutTheStatusCarryItsNegativeWord) {
    // Read as a reply whatever the status, a refusal must not look like a success there.
    Browser nobody = server().browser();
    const std::pair<std::string, std::string> cases[] = {
        {"/ValidateID.php", "ERROR"},
        {"/Check_Code.php", "Not Found"},
        {"/GetTeachers.php", ""},
        {"/Get_Our_Teachers.php", ""},
    };
    for (const auto& [path, word] : cases) {
        // Taking the form from the matrix sends the fields a real call has. Each path above
        // therefore needs a row in everything(), or nothing is sent for it.
        for (const Request& r : everything()) {
            if (r.path != path)
                continue;
            const Reply reply = nobody.post(r.path, r.fields);
            EXPECT_EQ(reply.status, 401) << path;
            EXPECT_EQ(reply.body, word) << path;
        }
    }
}

TEST_P(AccessTest, AnotherStudentSendingTheStudentsIdIsRefused) {
    // The session is valid and only the ID belongs to someone else, so the server has to compare
    // the two.
    expectRefused(*m_betaStudent, studentRequests(), "other student, forged ID");
}

TEST_P(AccessTest, AStudentCannotActAsStaffNorReadAnUnlinkedTeacher) {
    std::vector<Request> forgedAdmin;
    for (Request r : staffRequests()) {
        if (r.path == "/Remove_Announcement.php")
            continue; // a student's call of the removal is served and changes nothing
        r.fields = with(r.fields, "AdminID", m_s);
        forgedAdmin.push_back(r);
    }
    // Here the id is the caller's own and only the role is wrong; in the next call the id belongs
    // to staff but not to this session. The removal stays in that second list, where it is refused
    // like the rest.
    expectRefused(student(), forgedAdmin, "student with own id as AdminID");
    expectRefused(student(), staffRequests(), "student with staff's AdminID");
    expectRefused(*m_betaStudent, contentRequests(), "student of another teacher");
    expectRefused(*m_betaStudent, contentGets(), "student of another teacher");
    expectRefused(student(), {{"/Retrieve_Record.php", {}, true}}, "student");
}

TEST_P(AccessTest, StaffOfAnotherTeacherAreConfinedToTheirOwn) {
    expectRefused(*m_betaStaff, staffRequests(), "other staff, forged AdminID");
    // With their own AdminID, they still reach neither this student nor this content.
    std::vector<Request> honest;
    // Only rows that name a student by ID are kept. An announcement upload, say, holds nothing of
    // Teacher_Alpha's once AdminID is the caller's own, so there would be nothing to refuse.
    for (Request r : staffRequests())
        if (r.path == "/Update_Student.php" || r.path == "/Get_Quiz.php" ||
            r.path == "/Get_Exam.php")
            honest.push_back({r.path, with(r.fields, "AdminID", m_b)});
    expectRefused(*m_betaStaff, honest, "other staff, own AdminID");
    expectRefused(*m_betaStaff, contentRequests(), "other staff");
    expectRefused(*m_betaStaff, contentGets(), "other staff");
    EXPECT_EQ(m_betaStaff->post("/ValidateID.php", {{"ID", m_s}, {"AdminID", m_b}}).body, "ERROR");
    // Staff may be served this read, so the body is searched for the other teacher's student
    // instead of the status being checked.
    EXPECT_EQ(m_betaStaff->get("/Retrieve_Record.php").body.find("mona"), std::string::npos);
}

TEST_P(AccessTest, StaffCannotActAsAStudent) {
    std::vector<Request> asStudent;
    // The staff id fits the session but is no student's; the second call below sends a student's
    // id that does not fit the session. Requests rebuilt from path and fields go by POST, since
    // get falls back to false.
    for (Request r : studentRequests())
        asStudent.push_back({r.path, with(r.fields, "ID", m_a)});
    expectRefused(staff(), asStudent, "staff with own id as ID");
    expectRefused(staff(), studentRequests(), "staff with the student's ID");
}

// TEST_P bodies run only for a suite that is instantiated with parameters, so without such a line
// the tests above would not run.
SABORA_ON_EVERY_STORE(AccessTest);

} // namespace
} // namespace sabora::test
