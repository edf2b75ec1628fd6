// The demo school: every teacher of the app's catalogue, one student and one staff member of
// Teacher_Alpha, and some of everything a screen shows.
#include "server/accounts/AccountIds.h"
#include "server/accounts/Codes.h"
#include "server/admin/Admin.h"
#include "server/common/Dates.h"
#include "wire/Text.h"

#include "wire/Catalogue.h"

#include <array>

namespace sabora::server {
namespace {

// These ids are only passed to freeAccountId; the rows use the id it returns, so nothing else
// should assume 1001 or 9001.
constexpr std::int64_t kDemoStudentId = 1001;
constexpr std::int64_t kDemoStaffId = 9001;
// Must equal the wire form of a name in the catalogue, because loadDemo reads this teacher's row
// without testing that there is one.
constexpr std::string_view kDemoTeacher = "Teacher_Alpha";
// The same three codes are offered for every teacher in the catalogue.
constexpr std::array<std::string_view, 3> kDemoCodes{"DEMO1", "DEMO2", "DEMO3"};

// Six parts, each closed by "*", of which the second and fourth are empty. An entry is a title and
// two times, each followed by "@", and "^" parts the two entries of the third. These marks are
// among those checkWireName keeps out of teacher names.
constexpr std::string_view kTimetable = "Physics@10:00@12:00@*"
                                        "*"
                                        "Physics@16:00@18:00@^Revision@18:30@19:30@*"
                                        "*"
                                        "Physics@10:00@12:00@*"
                                        "Exam@09:00@11:00@*";

// Six names stand before the "/" and six numbers after it, both parted by "@". Adding to one list
// means adding to the other, or the counts no longer agree.
constexpr std::string_view kContacts = "Teacher_Alpha@Assistant One@Assistant Two@Assistant "
                                       "Three@Assistant Four@Assistant Five/"
                                       "01000000100@01000000101@01000000102@01000000103@"
                                       "01000000104@01000000105";

// Views of string literals, which live as long as the program; addContent makes strings of them
// when it binds them.
struct Mark {
    std::string_view key;
    std::string_view value;
};
// Months 1 to 4 and 6 to 7, so that the marks chart has a shape: a dip, a rise, a month
// without marks (5) and one with a quiz missing (7).
constexpr std::array<Mark, 29> kMarks{
    {{"Quiz1_1", "8"},         {"Quiz1_2", "9"},         {"Quiz1_3", "7"},
     {"Quiz1_4", "10"},        {"Monthly_Exam_1", "45"}, {"Quiz2_1", "6"},
     {"Quiz2_2", "9"},         {"Quiz2_3", "8"},         {"Quiz2_4", "9"},
     {"Monthly_Exam_2", "41"}, {"Quiz3_1", "5"},         {"Quiz3_2", "7"},
     {"Quiz3_3", "6"},         {"Quiz3_4", "8"},         {"Monthly_Exam_3", "34"},
     {"Quiz4_1", "7"},         {"Quiz4_2", "8"},         {"Quiz4_3", "9"},
     {"Quiz4_4", "8"},         {"Monthly_Exam_4", "39"}, {"Quiz6_1", "9"},
     {"Quiz6_2", "8"},         {"Quiz6_3", "10"},        {"Quiz6_4", "9"},
     {"Monthly_Exam_6", "46"}, {"Quiz7_1", "10"},        {"Quiz7_2", "9"},
     {"Quiz7_4", "10"},        {"Monthly_Exam_7", "48"}}};

// The list says which published list the row joins; addVideo writes to the same table with
// "video".
struct Link {
    std::string_view list;
    std::string_view name;
    std::string_view address;
};
// The size is written out, so it must follow the rows: one row too many does not compile, and one
// too few leaves an empty link that would be inserted.
constexpr std::array<Link, 6> kLinks{{
    {"resource", "Mechanics notes", "https://example.com/physics/mechanics.pdf"},
    {"resource", "Past papers", "https://example.com/physics/papers"},
    {"video", "Newton's laws", "https://example.com/videos/newton"},
    {"video", "Electric circuits", "https://example.com/videos/circuits"},
    // The app opens a location's address as a link: a map search for the street.
    {"location", "Nasr City centre", "https://maps.example.com/?q=12+Abbas+El+Akkad+Street"},
    {"location", "Dokki centre", "https://maps.example.com/?q=5+Tahrir+Street"},
}};

// Adds the student and the staff member and returns the student's id, which addContent needs for
// the marks. The two belong to the teacher in different ways: the staff row names the teacher in
// teacher_id, the student has a row in links.
std::int64_t addAccounts(Connection& c, Passwords& passwords, const Clock& clock,
                         const DemoPasswords& secrets, std::int64_t alpha) {
    const std::int64_t student = freeAccountId(c, kDemoStudentId);
    // The key is written out beside the user name, where addStaff gets it from userNameKey, so a
    // change of the name must change both. The security answer is hashed like the password.
    c.exec("INSERT INTO accounts (id, kind, username, password_hash, name, student_mobile, "
           "parent_mobile, home_phone, government, school, school_year, branch, location, "
           "centre, security_question, security_answer_hash, created_at, username_key) VALUES "
           "($1, 's', 'demo.student', $2, 'Demo Student', '01000000001', '01000000002', 'N/A', "
           "'Cairo', "
           "'Demo Secondary School', '3rd Secondary', 'Scientific Sciences', 'Nasr City', "
           "'Nasr City', 'What is the name of your first school?', $3, $4, 'demo.student')",
           {student, passwords.hash(secrets.student), passwords.hash("Demo School"), clock.now()});
    // The student's row is already in when this id is asked for, so the search for a free one can
    // see it.
    c.exec("INSERT INTO accounts (id, kind, username, password_hash, name, teacher_id, "
           "created_at, username_key) VALUES ($1, 'a', 'demo.staff', $2, 'Demo Assistant', $3, "
           "$4, 'demo.staff')",
           {freeAccountId(c, kDemoStaffId), passwords.hash(secrets.staff), alpha, clock.now()});
    c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2)", {student, alpha});
    return student;
}

void addContent(Connection& c, const Clock& clock, std::int64_t alpha, std::int64_t student) {
    for (const Mark& m : kMarks)
        c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) "
               "VALUES ($1, $2, $3, $4)",
               {student, alpha, std::string(m.key), std::string(m.value)});
    // Worked out once from the clock passed in, so both announcements carry the same day.
    const std::string today = storedDate(dateOfEpochSeconds(clock.now()));
    for (std::string_view text : {"Welcome to Physics!", "Monthly exam next Saturday."})
        c.exec("INSERT INTO announcements (teacher_id, body, day) VALUES ($1, $2, $3)",
               {alpha, std::string(text), today});
    // Positions count from 0 but the addresses from 1: position 0 gets quiz1_1 and position 2 gets
    // quiz1_3.
    for (int position = 0; position < 3; ++position)
        c.exec("INSERT INTO answer_keys (teacher_id, family, position, url) "
               "VALUES ($1, 'q', $2, $3)",
               {alpha, std::int64_t{position},
                "https://example.com/answers/quiz1_" + std::to_string(position + 1)});
    // The exam is in a family of its own, so its position starts at 0 again.
    c.exec("INSERT INTO answer_keys (teacher_id, family, position, url) "
           "VALUES ($1, 'e', 0, 'https://example.com/answers/exam1')",
           {alpha});
    for (const Link& l : kLinks)
        c.exec("INSERT INTO links_published (teacher_id, list, name, address) "
               "VALUES ($1, $2, $3, $4)",
               {alpha, std::string(l.list), std::string(l.name), std::string(l.address)});
    // An update, since loadDemo has made sure of the teacher's row. A timetable, contacts or
    // schedule link set earlier for this teacher is replaced.
    c.exec("UPDATE teachers SET timetable = $1, contacts = $2, schedule_link = $3 WHERE id = $4",
           {std::string(kTimetable), std::string(kContacts),
            std::string("https://example.com/schedule.png"), alpha});
}

} // namespace

bool loadDemo(Db& db, Passwords& passwords, const Clock& clock, const DemoPasswords& secrets) {
    return db.write([&](Connection& c) {
        // The student's account stands for the whole demo: everything is added in one transaction,
        // so if it is there the rest was added with it.
        if (!c.exec("SELECT 1 FROM accounts WHERE username = 'demo.student'").empty())
            return false;
        // A teacher already in the store is kept with the subject they have, and any of the codes
        // that conflict are skipped, so the demo can be loaded beside teachers added by hand.
        for (const auto& t : catalogue::kTeachers) {
            const std::string name = toWireName(t.displayName);
            c.exec("INSERT INTO teachers (name, subject) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                   {name, std::string(t.subject)});
            // The id is selected, not taken from the insert, because an insert that met a conflict
            // adds no row while the teacher is there all the same.
            const std::int64_t id =
                c.exec("SELECT id FROM teachers WHERE name = $1", {name}).integer(0, 0);
            for (std::string_view code : kDemoCodes)
                c.exec("INSERT INTO codes (teacher_id, code_hash) VALUES ($1, $2) "
                       "ON CONFLICT DO NOTHING",
                       {id, linkingCodeHash(code)});
        }
        const std::int64_t alpha =
            c.exec("SELECT id FROM teachers WHERE name = $1", {std::string(kDemoTeacher)})
                .integer(0, 0);
        // The order is fixed by the ids: the accounts need the teacher's, and the marks in
        // addContent need the student's.
        const std::int64_t student = addAccounts(c, passwords, clock, secrets, alpha);
        addContent(c, clock, alpha, student);
        return true;
    });
}

} // namespace sabora::server
