// The real app against the real server, through the roads students and staff take. Every
// scenario runs driver scripts from scripts/ on a fresh school with the demo data; the last
// test checks that together they made every exchange the app has, from the screen that
// makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "tests/e2e/Scenario.h"
#include "tests/e2e/School.h"
#include "tests/server/PgCluster.h"
#include "wire/Endpoints.h"

namespace sabora::e2e {
namespace {

struct ExchangeRow {
    const char* endpoint;
    int screen;
};

// Every exchange of the app: the endpoint and the screen that calls it.
constexpr ExchangeRow kExchanges[] = {
    {"Verify_Credentials.php", 1},
    {"Who_Am_I.php", 1}, // asked right after a login, for the device cookie
    {"Log_Out.php", 4},
    {"Log_Out.php", 8},
    {"registration.php", 2},
    {"ForgotPassword.php", 22},
    {"ChangePassword.php", 22},
    {"ValidateID.php", 7},
    {"ValidateID.php", 19},
    {"ValidateID.php", 6},
    {"Get_Quiz.php", 7},
    {"Get_Exam.php", 7},
    {"Retrieve_Record.php", 7},
    {"Update_Student.php", 19},
    {"Update_Student.php", 6},
    {"Add_Student.php", 5},
    {"Check_Code.php", 8},
    {"Get_Our_Teachers.php", 8},
    {"GetTeachers.php", 8},
    {"Student_Mode.php", 3},
    {"Get_All_Marks.php", 23},
    {"Get_Mark_Sheet.php", 24},
    {"Save_Mark_Sheet.php", 24},
    {"Get_Announcements.php", 11},
    {"Remove_Announcement.php", 11},
    {"Remove_Announcement.php", 10},
    {"Upload_Announcements.php", 10},
    {"Read_Schedule.php", 14},
    {"Get_Guide_Answers.php", 9},
    {"Get_Exams_Answers.php", 9},
    {"Get_Contacts.php", 21},
    {"Get_Resources.php", 15},
    {"Get_Videos.php", 20},
    {"Get_Locations.php", 17},
    {"Upload_Answers.php", 12},
    {"Upload_Exam_Answers.php", 12},
    {"Update_Schedule.php", 13},
    {"index.php", 13},
    {"Update_Resources.php", 16},
    {"Upload_Location.php", 18},
};

bool onPostgres() {
    const char* store = std::getenv("SABORA_E2E_STORE");
    return store && std::string(store) == "postgres";
}

// The store of a fresh school: a SQLite file, or a new database on the throw-away PostgreSQL
// server that the server tests' fixture started.
std::string freshStore() {
    if (!onPostgres())
        return "sqlite";
    static test::PgCluster cluster = [] {
        std::ifstream in(std::getenv("SABORA_TEST_PG_FILE"));
        std::string dir;
        std::getline(in, dir);
        return test::PgCluster::attach(dir);
    }();
    static int counter = 0;
    return cluster.createDatabase("e2e_" + std::to_string(getpid()) + "_" +
                                  std::to_string(counter++));
}

// What the scenarios of this run made, across tests.
std::vector<SeenExchange>& everySeen() {
    static std::vector<SeenExchange> seen;
    return seen;
}

class EndToEnd : public ::testing::Test {
protected:
    void TearDown() override {
        auto& all = everySeen();
        all.insert(all.end(), scenario.seen().begin(), scenario.seen().end());
    }

    School school{freshStore()};
    Scenario scenario{school};
};

// The typical road: a new student registers, links to a teacher with a code, and reads the
// marks that a staff member entered for them.
TEST_F(EndToEnd, ANewStudentLinksToATeacherAndReadsTheMarksStaffEntered) {
    scenario.set("NAME", "Mona Adel");
    scenario.set("MOBILE", "01001234567");
    scenario.set("PARENT", "01112345678");
    scenario.set("USER", "mona.adel");
    scenario.set("PASSWORD", "mona2026");
    scenario.run("register-and-login.sabora");
    scenario.set("CODE", school.issueCodes("Teacher_Alpha", 1).at(0));
    scenario.run("student-link.sabora");
    ASSERT_FALSE(scenario.get("STUDENT_ID").empty());
    scenario.set("QUIZ_MARK", "17");
    scenario.set("EXAM_MARK", "44");
    scenario.run("staff-grades.sabora");
    scenario.set("SHEET_MARK", "9.5");
    scenario.run("staff-mark-sheet.sabora");
    scenario.run("student-marks.sabora");
}

// Staff give three students a quiz's mark on the one sheet; each student then finds their own
// in the table and the chart of all their marks.
TEST_F(EndToEnd, MarksSavedOnTheSheetReachEachStudentsTableAndChart) {
    struct Student {
        std::string name, mobile, parent, user, password, mark;
        std::string id;
    };
    std::vector<Student> students = {
        {"Demo Student", "", "", "demo.student", "student123", "8", "1001"},
        {"Mona Adel", "01001234567", "01112345678", "mona.adel", "mona2026", "9.5", ""},
        {"Karim Nabil", "01007654321", "01117654321", "karim.nabil", "karim2026", "12", ""},
    };
    // The two new students register and link to the sheet's teacher with a code of theirs.
    for (Student& s : students) {
        if (!s.id.empty())
            continue;
        scenario.set("NAME", s.name);
        scenario.set("MOBILE", s.mobile);
        scenario.set("PARENT", s.parent);
        scenario.set("USER", s.user);
        scenario.set("PASSWORD", s.password);
        scenario.run("register-and-login.sabora");
        scenario.set("CODE", school.issueCodes("Teacher_Alpha", 1).at(0));
        scenario.run("student-link.sabora");
        s.id = scenario.get("STUDENT_ID");
        ASSERT_FALSE(s.id.empty()) << s.user;
    }
    const char* order[] = {"FIRST", "SECOND", "THIRD"};
    for (std::size_t i = 0; i < students.size(); ++i) {
        scenario.set(std::string(order[i]) + "_NAME", students[i].name);
        scenario.set(std::string(order[i]) + "_MARK", students[i].mark);
    }
    scenario.run("staff-sheet-three.sabora");
    for (const Student& s : students) {
        scenario.set("USER", s.user);
        scenario.set("PASSWORD", s.password);
        scenario.set("MARK", s.mark);
        scenario.run("student-sheet-mark.sabora");
    }
}

TEST_F(EndToEnd, PasswordRecoveryReplacesTheOldPassword) {
    scenario.set("NEWPASSWORD", "fresh2026");
    scenario.run("recover-password.sabora");
    scenario.set("USER", "demo.student");
    scenario.set("PASSWORD", "student123");
    scenario.run("login-refused.sabora");
}

TEST_F(EndToEnd, LogOutAndBackFromAHubEndTheSession) {
    scenario.run("sign-out.sabora");
}

TEST_F(EndToEnd, StaffEnterMarksEditARecordAndEnrolAStudent) {
    scenario.set("STUDENT_ID", "1001");
    scenario.set("QUIZ_MARK", "17");
    scenario.set("EXAM_MARK", "44");
    scenario.run("staff-grades.sabora");
    scenario.run("staff-records.sabora");
}

// What staff publish, the student reads back and opens.
TEST_F(EndToEnd, WhatStaffPublishTheStudentReadsAndOpens) {
    scenario.set("ANNOUNCEMENT", "Revision class on Friday at 5");
    scenario.set("QUIZ_KEY", "https://answers.example/quiz1_3.pdf");
    scenario.set("EXAM_KEY", "https://answers.example/exam2.pdf");
    scenario.set("SCHEDULE", "https://school.example/week.png");
    scenario.set("TOPIC", "Optics summary");
    scenario.set("RESOURCE", "https://resources.example/optics.pdf");
    scenario.set("PLACE", "Hall 2");
    scenario.set("ADDRESS", "https://maps.example.com/?q=hall2");
    scenario.run("staff-publish.sabora");
    scenario.set("SECOND_CODE", school.issueCodes("Omar_Hassan", 1).at(0));
    scenario.run("student-reads.sabora");
}

// Direct requests with the cookie of a real login, past the app.
class Session {
public:
    explicit Session(int port) : m_client("127.0.0.1", port) {}
    httplib::Result post(const std::string& endpoint, const httplib::Params& fields) {
        httplib::Headers headers;
        if (!m_cookie.empty())
            headers.emplace("Cookie", m_cookie);
        auto r = m_client.Post(("/" + endpoint).c_str(), headers, fields);
        if (r && r->has_header("Set-Cookie"))
            m_cookie = r->get_header_value("Set-Cookie")
                           .substr(0, r->get_header_value("Set-Cookie").find(';'));
        return r;
    }
    // Signs in; the account id of the login reply.
    std::string login(const std::string& user, const std::string& password) {
        auto r = post("Verify_Credentials.php", {{"UserName", user}, {"Password", password}});
        EXPECT_TRUE(r && r->status == 200) << user;
        return r ? r->body.substr(0, r->body.find('%')) : "";
    }

private:
    httplib::Client m_client;
    std::string m_cookie;
};

// A refusal is an HTTP error, or the negative word the app reads from an unchecked reply.
bool refused(const httplib::Result& r, const std::string& negativeWord = "\x01") {
    return !r || r->status >= 400 || r->body == negativeWord;
}

TEST_F(EndToEnd, AStudentsSessionCannotUseStaffEndpoints) {
    Session student(school.serverPort());
    const std::string id = student.login("demo.student", "student123");
    ASSERT_EQ(id, "1001");
    EXPECT_TRUE(refused(student.post("ValidateID.php", {{"ID", id}, {"AdminID", id}}), "ERROR"));
    EXPECT_TRUE(
        refused(student.post("ValidateID.php", {{"ID", id}, {"AdminID", "9001"}}), "ERROR"));
    EXPECT_TRUE(refused(
        student.post("Get_Quiz.php", {{"ID", id}, {"AdminID", "9001"}, {"QuizNum", "Quiz1_1"}})));
    EXPECT_TRUE(refused(
        student.post("Update_Student.php", {{"ID", id}, {"AdminID", "9001"}, {"Quiz1_1", "10"}})));
    EXPECT_TRUE(refused(student.post("Upload_Announcements.php",
                                     {{"AdminID", "9001"}, {"Announcement", "x%01-01-2026"}})));
    EXPECT_TRUE(refused(student.post("Add_Student.php", {{"AdminID", "9001"}})));
}

TEST_F(EndToEnd, StaffOfAnotherTeacherCannotReachTheStudent) {
    Session own(school.serverPort());
    const std::string staffId = own.login("demo.staff", "staff123");
    auto markNow = [&] {
        auto r = own.post("Get_Quiz.php",
                          {{"ID", "1001"}, {"AdminID", staffId}, {"QuizNum", "Quiz1_1"}});
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->body : "";
    };
    const std::string before = markNow();

    school.admin({"add-staff", "--username", "omar.staff", "--name", "Omar Staff", "--teacher",
                  "Omar_Hassan"},
                 "omar2026\n");
    Session other(school.serverPort());
    const std::string adminId = other.login("omar.staff", "omar2026");
    ASSERT_FALSE(adminId.empty());
    EXPECT_TRUE(
        refused(other.post("ValidateID.php", {{"ID", "1001"}, {"AdminID", adminId}}), "ERROR"));
    EXPECT_TRUE(refused(other.post(
        "Get_Quiz.php", {{"ID", "1001"}, {"AdminID", adminId}, {"QuizNum", "Quiz1_1"}})));
    EXPECT_TRUE(refused(other.post("Update_Student.php",
                                   {{"ID", "1001"}, {"AdminID", adminId}, {"Quiz1_1", "0"}})));
    EXPECT_EQ(markNow(), before) << "the refused edit changed the mark";

    scenario.set("USER", "omar.staff");
    scenario.set("PASSWORD", "omar2026");
    scenario.run("staff-other-teacher.sabora");
}

// Last: every row of the table was reached by some scenario above, from its own screen.
TEST(EndToEndCoverage, EveryExchangeOfTheAppWasMadeFromItsScreen) {
    const auto& seen = everySeen();
    for (const ExchangeRow& row : kExchanges) {
        const std::string path = std::string("/") + row.endpoint;
        const bool reached = std::any_of(seen.begin(), seen.end(), [&](const SeenExchange& s) {
            return s.exchange.path == path &&
                   (s.screenBefore == row.screen || s.screenAfter == row.screen);
        });
        EXPECT_TRUE(reached) << row.endpoint << " from screen " << row.screen
                             << " was reached by no scenario";
    }
}

// A form body's text with "+" and "%XX" decoded.
std::string formDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The fields of a form body in the order sent, decoded.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string_view pair = std::string_view(body).substr(start, end - start);
        const std::size_t eq = pair.find('=');
        fields.emplace_back(formDecoded(pair.substr(0, eq)),
                            eq == std::string_view::npos ? "" : formDecoded(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// And every exchange the app made is an endpoint of the catalogue, sent as the catalogue says.
TEST(EndToEndCoverage, EveryExchangeOfTheAppFollowsTheCatalogue) {
    for (const SeenExchange& s : everySeen()) {
        const Exchange& x = s.exchange;
        if (x.path == "/")
            continue; // the start screen's probe of ProbeAddress, which is no endpoint
        const wire::Endpoint* e = wire::findEndpoint(std::string_view(x.path).substr(1));
        ASSERT_NE(e, nullptr) << x.path << " is not in the catalogue";
        EXPECT_EQ(x.method, e->method() == wire::Method::Get ? "GET" : "POST") << x.path;
        const auto fields = formFields(x.body);
        std::vector<wire::SentField> sent;
        for (const auto& [name, value] : fields)
            sent.push_back({name, value});
        EXPECT_TRUE(wire::followsCatalogue(*e, sent)) << x.path << " sent " << x.body;
    }
}

} // namespace
} // namespace sabora::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (sabora::e2e::onPostgres() && !sabora::test::PgCluster::available()) {
        std::cout << "PostgreSQL is not installed: the end-to-end run on it is skipped\n";
        return 77;
    }
    return RUN_ALL_TESTS();
}
