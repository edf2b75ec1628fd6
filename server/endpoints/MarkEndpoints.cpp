// The student's own marks: of a month, and of every month at once. Staff's mark sheet: every
// student of the teacher under one key, read and saved at once.
#include "server/accounts/Access.h"
#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "server/endpoints/Notify.h"
#include "wire/Marks.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sabora::server {
namespace {

struct MarkField {
    std::string_view name;
    bool (*valid)(std::string_view);
};

constexpr std::array<MarkField, 5> kMonthFields{{
    {"Quiz1", isQuizKey},
    {"Quiz2", isQuizKey},
    {"Quiz3", isQuizKey},
    {"Quiz4", isQuizKey},
    {"Exam", isExamKey},
}};

// The keys of the month, in the form's order (a month the app does not know sends none); nullopt
// when one is no assessment key.
std::optional<std::vector<std::string>> monthKeys(const Form& form) {
    std::vector<std::string> keys;
    for (const MarkField& f : kMonthFields) {
        if (const auto key = form.find(f.name)) {
            if (!f.valid(*key))
                return std::nullopt;
            keys.emplace_back(*key);
        }
    }
    return keys;
}

// One point look-up per key (an IN list would build a temporary table on every call), $3 to $7.
std::string markColumns(std::string_view student, std::string_view teacher) {
    std::string out;
    for (int i = 0; i < static_cast<int>(kMonthFields.size()); ++i)
        out += std::string(i > 0 ? ", " : "") +
               "(SELECT value FROM marks WHERE student_id = " + std::string(student) +
               " AND teacher_id = " + std::string(teacher) + " AND mark_key = $" +
               std::to_string(i + 3) + ")";
    return out;
}

void addKeyParams(std::vector<Param>& params, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < kMonthFields.size(); ++i)
        params.emplace_back(i < keys.size() ? keys[i] : std::string());
}

std::string joinMarks(const Rows& r, std::size_t first, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += '%';
        appendClean(out, r.view(0, first + i), "%");
    }
    return out;
}

// The session, the link and the marks in one statement: one round trip to the store. It
// answers only a well-formed request with a session to look up; the refusals come from the
// same checks as ever, in the same order.
std::optional<std::string> studentModeInOneRead(Call& call) {
    const auto teacher = call.form.find("Teacher");
    const auto keys = monthKeys(call.form);
    std::vector<Param> params = sessionParams(call);
    if (!teacher || !keys || params.empty())
        return std::nullopt;
    static const std::string query =
        "SELECT " + std::string(kSessionColumns) + ", l.student_id, " +
        markColumns("a.id", "t.id") + " FROM " + std::string(kSessionJoin) +
        " LEFT JOIN teachers t ON t.name = $8"
        " LEFT JOIN links l ON l.teacher_id = t.id AND l.student_id = a.id"
        " WHERE " +
        std::string(kSessionWhere);
    addKeyParams(params, *keys);
    params.emplace_back(std::string(*teacher));
    const Rows r = call.services.db.read([&](Connection& c) { return c.exec(query, params); });
    adoptSignedInAccount(call, r);
    requireStudent(call);
    if (!r.rows[0][3])
        throw forbidden("Not linked to this teacher.");
    return joinMarks(r, 4, keys->size());
}

std::string studentMode(Call& call) {
    if (auto marks = studentModeInOneRead(call))
        return *marks;
    const Account& student = requireStudent(call);
    const std::string teacher(call.form.require("Teacher"));
    std::vector<std::string> keys;
    for (const MarkField& f : kMonthFields) {
        if (const auto key = call.form.find(f.name)) {
            if (!f.valid(*key))
                throw badRequest("Field " + std::string(f.name) + " is not an assessment key.");
            keys.emplace_back(*key);
        }
    }
    std::vector<Param> params{student.id, teacher};
    addKeyParams(params, keys);
    // One row when the student is linked to the teacher.
    static const std::string query = "SELECT " + markColumns("$1", "t.id") +
                                     " FROM teachers t JOIN links l ON l.teacher_id = t.id AND "
                                     "l.student_id = $1 WHERE t.name = $2";
    const Rows r = call.services.db.read([&](Connection& c) { return c.exec(query, params); });
    if (r.empty())
        throw forbidden("Not linked to this teacher.");
    return joinMarks(r, 0, keys.size());
}

// Where a stored mark goes in the all-months reply: month - 1 and 0 to 3 for the quizzes, 4
// for the exam. Keys of no month (none are stored) are left out.
std::optional<std::pair<std::size_t, std::size_t>> slotOf(std::string_view key) {
    for (int month = 1; month <= AssessmentKey::kMonths; ++month) {
        const auto m = static_cast<std::size_t>(month - 1);
        if (key == AssessmentKey::exam(month))
            return std::pair{m, std::size_t{4}};
        for (int quiz = 1; quiz <= AssessmentKey::kQuizzesPerMonth; ++quiz)
            if (key == AssessmentKey::quiz(month, quiz))
                return std::pair{m, static_cast<std::size_t>(quiz - 1)};
    }
    return std::nullopt;
}

// Every month, each followed by "$", its five marks cut by "%": the rows hold a key and its
// value in columns `keyColumn` and the one after (NULL key: no mark at all).
std::string allMonths(const Rows& r, std::size_t keyColumn) {
    std::vector<std::array<std::string, 5>> months(AssessmentKey::kMonths);
    for (std::size_t row = 0; row < r.rows.size(); ++row) {
        if (!r.rows[row][keyColumn])
            continue;
        if (const auto slot = slotOf(r.view(row, keyColumn)))
            months[slot->first][slot->second] = clean(r.view(row, keyColumn + 1), "%$");
    }
    std::string out;
    for (const auto& month : months) {
        for (std::size_t i = 0; i < month.size(); ++i)
            out += (i > 0 ? "%" : "") + month[i];
        out += '$';
    }
    return out;
}

// The session, the link and every mark of the pair in one statement; the marks are joined
// through the link, so a student who is not linked reads none. Student_Mode's refusals, in
// its order.
std::optional<std::string> allMarksInOneRead(Call& call) {
    const auto teacher = call.form.find("Teacher");
    std::vector<Param> params = sessionParams(call);
    if (!teacher || params.empty())
        return std::nullopt;
    static const std::string query =
        "SELECT " + std::string(kSessionColumns) + ", l.student_id, m.mark_key, m.value FROM " +
        std::string(kSessionJoin) +
        " LEFT JOIN teachers t ON t.name = $3"
        " LEFT JOIN links l ON l.teacher_id = t.id AND l.student_id = a.id"
        " LEFT JOIN marks m ON m.student_id = l.student_id AND m.teacher_id = l.teacher_id"
        " WHERE " +
        std::string(kSessionWhere);
    params.emplace_back(std::string(*teacher));
    const Rows r = call.services.db.read([&](Connection& c) { return c.exec(query, params); });
    adoptSignedInAccount(call, r);
    requireStudent(call);
    if (!r.rows[0][3])
        throw forbidden("Not linked to this teacher.");
    return allMonths(r, 4);
}

std::string allMarks(Call& call) {
    if (auto marks = allMarksInOneRead(call))
        return *marks;
    const Account& student = requireStudent(call);
    const std::string teacher(call.form.require("Teacher"));
    static const std::string query =
        "SELECT l.student_id, m.mark_key, m.value FROM teachers t"
        " JOIN links l ON l.teacher_id = t.id AND l.student_id = $1"
        " LEFT JOIN marks m ON m.student_id = l.student_id AND m.teacher_id = t.id"
        " WHERE t.name = $2";
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec(query, {student.id, teacher});
    });
    if (r.empty())
        throw forbidden("Not linked to this teacher.");
    return allMonths(r, 1);
}

// The sheet's key, from the fixed list.
std::string sheetKey(const Call& call) {
    std::string key(call.form.require("Key"));
    if (!isAssessmentKey(key))
        throw badRequest("Field Key is not an assessment key.");
    return key;
}

// Every student linked to the staff member's teacher with the mark under the key: students
// each followed by "@", a student's id, name and mark cut by "%"; by name, then id.
std::string markSheet(Call& call) {
    const Account& staff = requireStaff(call);
    const std::string key = sheetKey(call);
    static const std::string query =
        "SELECT a.id, a.name, m.value FROM links l JOIN accounts a ON a.id = l.student_id"
        " LEFT JOIN marks m ON m.student_id = l.student_id AND m.teacher_id = l.teacher_id"
        " AND m.mark_key = $2 WHERE l.teacher_id = $1 AND a.kind = 's' ORDER BY a.name, a.id";
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec(query, {staff.teacherId, key});
    });
    std::string out;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        out += std::to_string(r.integer(i, 0)) + "%";
        appendClean(out, r.view(i, 1), "%@");
        out += '%';
        appendClean(out, r.view(i, 2), "%@");
        out += '@';
    }
    return out;
}

// One row of a sheet being saved, and what is wrong with it (empty when nothing).
struct SheetRow {
    std::string sentId;
    std::optional<std::int32_t> id;
    std::optional<std::string> mark; // the stored form
    std::string fault;
};

constexpr int kMostSheetRows = 500;

std::vector<SheetRow> sheetRows(const Form& form) {
    const auto count = parseInt32(form.require("Count"));
    if (!count || *count < 0 || *count > kMostSheetRows)
        throw badRequest("Field Count is not a number of rows from 0 to " +
                         std::to_string(kMostSheetRows) + ".");
    std::vector<SheetRow> rows;
    for (int k = 0; k < *count; ++k) {
        SheetRow row;
        row.sentId = std::string(form.require("ID" + std::to_string(k)));
        row.id = parseInt32(row.sentId);
        row.mark = readMark(form.require("Mark" + std::to_string(k)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The faults of every row, against the teacher's students; true when there is none.
bool checkRows(std::vector<SheetRow>& rows, const std::set<std::int64_t>& students) {
    std::set<std::int32_t> seen;
    bool clean = true;
    for (SheetRow& row : rows) {
        row.fault.clear(); // a write run again checks afresh
        if (!row.id)
            row.fault = "not a student id";
        else if (!students.contains(*row.id))
            row.fault = "not a student of your teacher";
        else if (!seen.insert(*row.id).second)
            row.fault = "given twice";
        else if (!row.mark)
            row.fault = "not a mark: a number from 0 to " + std::to_string(kHighestMark);
        clean = clean && row.fault.empty();
    }
    return clean;
}

// "Saved%" and the number of rows, or "Not saved%" and each faulty row as its id as sent, "^"
// and what is wrong, followed by "@". Nothing of a request with a faulty row is stored.
std::string saveMarkSheet(Call& call) {
    const Account& staff = requireStaff(call);
    const std::string key = sheetKey(call);
    std::vector<SheetRow> rows = sheetRows(call.form);
    const bool saved = call.services.db.write([&](Connection& c) {
        std::set<std::int64_t> students;
        const Rows r = c.exec("SELECT a.id FROM links l JOIN accounts a ON a.id = l.student_id "
                              "WHERE l.teacher_id = $1 AND a.kind = 's'",
                              {staff.teacherId});
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            students.insert(r.integer(i, 0));
        if (!checkRows(rows, students))
            return false;
        for (const SheetRow& row : rows) {
            c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) "
                   "VALUES ($1, $2, $3, $4) ON CONFLICT (student_id, teacher_id, mark_key) "
                   "DO UPDATE SET value = excluded.value",
                   {std::int64_t{*row.id}, staff.teacherId, key, *row.mark});
            if (!row.mark->empty())
                notifyStudent(c, staff.teacherId, *row.id, push::PushEvent::Mark);
        }
        return true;
    });
    if (saved) {
        wakePushSender(call);
        return "Saved%" + std::to_string(rows.size());
    }
    std::string out = "Not saved%";
    for (const SheetRow& row : rows) {
        if (row.fault.empty())
            continue;
        appendClean(out, row.sentId, "%^@");
        out += '^' + row.fault + '@';
    }
    return out;
}

} // namespace

void addMarkEndpoints(Endpoints& out) {
    out.push_back({"/Student_Mode.php", false, studentMode});
    out.push_back({"/Get_All_Marks.php", false, allMarks});
    out.push_back({"/Get_Mark_Sheet.php", false, markSheet});
    out.push_back({"/Save_Mark_Sheet.php", false, saveMarkSheet});
}

} // namespace sabora::server
