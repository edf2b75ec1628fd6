// Staff work on the students of their own teacher: look-up, marks, record columns, enrolment.
#include "server/accounts/AccountIds.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "server/endpoints/Notify.h"
#include "server/store/Store.h"
#include "wire/Marks.h"
#include "wire/Separators.h"
#include "wire/Text.h"

namespace sabora::server {
namespace {

constexpr std::size_t kRecordCharacters = 100;

// A mark is stored in the one form the app and the server agree on, whoever sends it.
std::string storedMark(std::string_view typed, std::string_view field) {
    auto mark = readMark(typed);
    if (!mark)
        throw badRequest("Field " + std::string(field) + " is not a mark: a number from 0 to " +
                         std::to_string(kHighestMark) + ", or blank.");
    return std::move(*mark);
}

// The student's name when the id is a student linked to the staff member's teacher.
std::optional<std::string> studentOfTeacher(Connection& c, std::int64_t studentId,
                                            std::int64_t teacherId) {
    const Rows r = c.exec("SELECT a.name FROM accounts a JOIN links l ON l.student_id = a.id "
                          "WHERE a.id = $1 AND l.teacher_id = $2 AND a.kind = 's'",
                          {studentId, teacherId});
    if (r.empty())
        return std::nullopt;
    return r.text(0, 0);
}

// Whether the id is a student linked to the teacher (none when not), and whether that student
// has a subscription to notifications: a mark's write, the busiest, looks both up in one
// statement, and only a subscribed student's mark goes on to queue a message.
std::optional<bool> subscribedStudentOfTeacher(Connection& c, std::int64_t studentId,
                                               std::int64_t teacherId) {
    const Rows r = c.exec("SELECT CASE WHEN EXISTS (SELECT 1 FROM push_subscriptions p WHERE "
                          "p.account_id = a.id) THEN 1 ELSE 0 END FROM accounts a JOIN links l "
                          "ON l.student_id = a.id WHERE a.id = $1 AND l.teacher_id = $2 AND "
                          "a.kind = 's'",
                          {studentId, teacherId});
    if (r.empty())
        return std::nullopt;
    return r.integer(0, 0) == 1;
}

std::string validateId(Call& call) {
    const Account& staff = call.account;
    const auto id = parseInt32(call.form.require(wire::field::ID));
    if (!id)
        return "ERROR";
    const bool known = call.store.read(
        [&](Connection& c) { return studentOfTeacher(c, *id, staff.teacherId).has_value(); });
    return known ? "OK" : "ERROR";
}

std::string updateStudent(Call& call) {
    const Account& staff = call.account;
    std::string newValue(call.form.require(wire::field::NewValue));
    const std::string target(call.form.require(wire::field::UPDATEx));
    const std::int64_t studentId = call.form.integer(wire::field::ID);
    const bool mark = isAssessmentKey(target);
    const auto column = recordColumnUpdate(target);
    if (!mark && !column)
        throw badRequest("UPDATEx is neither an assessment key nor an editable column.");
    if (mark)
        newValue = storedMark(newValue, "NewValue");
    else if (characterCount(newValue) > kRecordCharacters)
        throw badRequest("The new value is longer than " + std::to_string(kRecordCharacters) +
                         " characters.");
    call.store.write([&](Connection& c) {
        const auto subscribed = subscribedStudentOfTeacher(c, studentId, staff.teacherId);
        if (!subscribed)
            throw forbidden("Not a student of your teacher.");
        if (mark)
            c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) "
                   "VALUES ($1, $2, $3, $4) ON CONFLICT (student_id, teacher_id, mark_key) "
                   "DO UPDATE SET value = excluded.value",
                   {studentId, staff.teacherId, target, newValue});
        else
            c.exec(*column, {newValue, studentId});
        if (mark && !newValue.empty() && *subscribed)
            notifySubscribedStudent(call, c, staff.teacherId, studentId, push::PushEvent::Mark);
    });
    return "Saved.";
}

std::string markOf(Call& call, std::string_view keyField, bool (*valid)(std::string_view)) {
    const Account& staff = call.account;
    const std::int64_t studentId = call.form.integer(wire::field::ID);
    const std::string key(call.form.require(keyField));
    if (!valid(key))
        throw badRequest("Field " + std::string(keyField) + " is not an assessment key.");
    return call.store.read([&](Connection& c) {
        const auto name = studentOfTeacher(c, studentId, staff.teacherId);
        if (!name)
            throw notFound("No such student of your teacher.");
        const Rows r = c.exec("SELECT value FROM marks WHERE student_id = $1 AND "
                              "teacher_id = $2 AND mark_key = $3",
                              {studentId, staff.teacherId, key});
        return clean(*name, "%") + "%" + (r.empty() ? "" : clean(r.text(0, 0), "%"));
    });
}

std::string quizMark(Call& call) {
    return markOf(call, wire::field::QuizNum, isQuizKey);
}
std::string examMark(Call& call) {
    return markOf(call, wire::field::ExamNum, isExamKey);
}

// Our rule: a student already linked to the staff member's teacher with the same name and phone
// number is that student, and no second record is made. Any other student is never linked by
// this call, since name and phone are no proof of anything: a new record is made. The "Quiz" entry
// is the mark of the teacher's first quiz, written only where that mark is still empty.
std::string addStudent(Call& call) {
    const Account& staff = call.account;
    const std::string name = call.form.text(wire::field::Name, kRecordCharacters);
    const std::string phone = call.form.text(wire::field::Phone_Number, 40);
    const std::string quiz = storedMark(call.form.require(wire::field::Quiz), "Quiz");
    const std::string centre = call.form.text(wire::field::Center, kRecordCharacters);
    const std::int64_t id = retryOnConstraint([&] {
        return call.store.write([&](Connection& c) {
            const Rows same = c.exec("SELECT a.id FROM accounts a JOIN links l ON l.student_id = "
                                     "a.id AND l.teacher_id = $3 WHERE a.kind = 's' AND a.name = "
                                     "$1 AND a.student_mobile = $2 ORDER BY a.id LIMIT 1",
                                     {name, phone, staff.teacherId});
            std::int64_t studentId;
            if (!same.empty()) {
                studentId = same.integer(0, 0);
            } else {
                studentId = freeAccountId(c);
                c.exec("INSERT INTO accounts (id, kind, name, student_mobile, centre, created_at) "
                       "VALUES ($1, 's', $2, $3, $4, $5)",
                       {studentId, name, phone, centre, call.services.clock.now()});
            }
            c.exec(
                "INSERT INTO links (student_id, teacher_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                {studentId, staff.teacherId});
            // A mark the student had already stays, and is no news.
            if (!quiz.empty() &&
                c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) "
                       "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                       {studentId, staff.teacherId, std::string(kFirstQuizKey), quiz})
                        .affected > 0)
                notifyStudent(call, c, staff.teacherId, studentId, push::PushEvent::Mark);
            return studentId;
        });
    });
    return std::to_string(id);
}

std::string retrieveRecord(Call& call) {
    const Account& staff = call.account;
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT a.id, a.name, a.student_mobile FROM accounts a "
                      "JOIN links l ON l.student_id = a.id WHERE l.teacher_id = $1 ORDER BY a.id",
                      {staff.teacherId});
    });
    std::string out;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        out +=
            r.text(i, 0) + "%" + clean(r.text(i, 1), "%@") + "%" + clean(r.text(i, 2), "%@") + "@";
    return out;
}

} // namespace

void addStudentRecordEndpoints(Endpoints& out) {
    using namespace wire::endpoint;
    const AccessRule staff{Access::Staff};
    out.push_back(row(ValidateID, staff, Lane::Read, validateId, "ERROR"));
    out.push_back(row(Update_Student, staff, Lane::Write, updateStudent));
    out.push_back(row(Get_Quiz, staff, Lane::Read, quizMark));
    out.push_back(row(Get_Exam, staff, Lane::Read, examMark));
    out.push_back(row(Add_Student, staff, Lane::Write, addStudent));
    out.push_back(row(Retrieve_Record, {Access::StaffOnly}, Lane::Read, retrieveRecord));
}

} // namespace sabora::server
