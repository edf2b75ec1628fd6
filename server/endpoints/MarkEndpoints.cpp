// The student's own marks: of a month, and of every month at once. Staff's mark sheet: every
// student of the teacher under one key, read and saved at once; and every key at once as CSV,
// exported and imported.
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "server/endpoints/Notify.h"
#include "server/marks/MarksCsv.h"
#include "server/store/Store.h"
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

using wire::kMonthMarks;

bool validKey(const wire::MonthMark& m, std::string_view key) {
    return m.kind == wire::MarkKind::Quiz ? isQuizKey(key) : isExamKey(key);
}

// The keys of the month, in the form's order; a month the app does not know sends none. Strict:
// a key outside the fixed list is refused; else it is left out (the read takes the form before
// the handler has checked it).
std::vector<std::string_view> monthKeys(const Form& form, bool strict) {
    std::vector<std::string_view> keys;
    for (const wire::MonthMark& m : kMonthMarks) {
        if (const auto key = form.find(m.name)) {
            if (validKey(m, *key))
                keys.push_back(*key);
            else if (strict)
                throw badRequest("Field " + std::string(m.name) + " is not an assessment key.");
        }
    }
    return keys;
}

// $4 to $8: the month's keys, an empty one (no mark has it) for each the form left out.
std::vector<Param> monthParams(const Form& form) {
    const std::vector<std::string_view> keys = monthKeys(form, false);
    std::vector<Param> params;
    for (std::size_t i = 0; i < kMonthMarks.size(); ++i)
        params.emplace_back(std::string(i < keys.size() ? keys[i] : std::string_view()));
    return params;
}

// The month's marks ride on the access check. SQLite: a point look-up per key, a column each
// (an IN list would build a temporary index on every call). PostgreSQL, where each look-up is a
// plan node of its own to start and end: the marks of the keys as rows, key and value, from one
// index scan.
std::shared_ptr<const AccessRead> monthRead() {
    std::string sqlite;
    for (std::size_t i = 0; i < kMonthMarks.size(); ++i)
        sqlite += ", (SELECT value FROM marks WHERE student_id = a.id AND teacher_id = t.id AND "
                  "mark_key = $" +
                  std::to_string(i + 4) + ")";
    static_assert(kMonthMarks.size() == 5, "the PostgreSQL read names $4 to $8");
    return std::make_shared<const AccessRead>(
        ReadSql{sqlite},
        ReadSql{", m.mark_key, m.value",
                " LEFT JOIN marks m ON m.student_id = a.id AND m.teacher_id = t.id AND "
                "m.mark_key IN ($4, $5, $6, $7, $8)"},
        monthParams);
}

// The stored mark of a key among the rows of the PostgreSQL read; empty when there is none.
std::string_view markOf(const Rows& r, std::string_view key) {
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i][0] && r.view(i, 0) == key)
            return r.view(i, 1);
    return {};
}

// The month's marks, the student checked and the marks read with the check.
std::string studentMode(Call& call) {
    call.form.require(wire::field::Teacher);
    const std::vector<std::string_view> keys = monthKeys(call.form, true);
    if (!call.teacherId)
        throw forbidden("Not linked to this teacher.");
    const Rows& r = *call.read;
    const bool asColumns = call.store.dialect() == Dialect::Sqlite;
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += '%';
        appendClean(out, asColumns ? r.view(0, i) : markOf(r, keys[i]), "%");
    }
    return out;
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

// Every mark of the pair. On PostgreSQL read with the access check; on SQLite on its own, as the
// access columns would come with each of up to fifty rows.
std::shared_ptr<const AccessRead> allMarksRead() {
    return std::make_shared<const AccessRead>(
        std::nullopt,
        ReadSql{", m.mark_key, m.value",
                " LEFT JOIN marks m ON m.student_id = a.id AND m.teacher_id = t.id"},
        [](const Form&) { return std::vector<Param>(); });
}

// The student and the link already checked: a student who is not linked reads none (and gets
// Student_Mode's refusal).
std::string allMarks(Call& call) {
    call.form.require(wire::field::Teacher);
    if (!call.teacherId)
        throw forbidden("Not linked to this teacher.");
    if (call.read)
        return allMonths(*call.read, 0);
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT mark_key, value FROM marks WHERE student_id = $1 AND teacher_id = $2",
                      {call.account.id, call.teacherId});
    });
    return allMonths(r, 0);
}

// The sheet's key, from the fixed list.
std::string sheetKey(const Call& call) {
    std::string key(call.form.require(wire::field::Key));
    if (!isAssessmentKey(key))
        throw badRequest("Field Key is not an assessment key.");
    return key;
}

// Every student linked to the staff member's teacher with the mark under the key: students
// each followed by "@", a student's id, name and mark cut by "%"; by name, then id.
std::string markSheet(Call& call) {
    const Account& staff = call.account;
    const std::string key = sheetKey(call);
    static const std::string query =
        "SELECT a.id, a.name, m.value FROM links l JOIN accounts a ON a.id = l.student_id"
        " LEFT JOIN marks m ON m.student_id = l.student_id AND m.teacher_id = l.teacher_id"
        " AND m.mark_key = $2 WHERE l.teacher_id = $1 AND a.kind = 's' ORDER BY a.name, a.id";
    const Rows r = call.store.read([&](Connection& c) {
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
    const auto count = parseInt32(form.require(wire::field::Count));
    if (!count || *count < 0 || *count > kMostSheetRows)
        throw badRequest("Field Count is not a number of rows from 0 to " +
                         std::to_string(kMostSheetRows) + ".");
    std::vector<SheetRow> rows;
    for (int k = 0; k < *count; ++k) {
        SheetRow row;
        row.sentId = std::string(form.require(std::string(wire::field::ID) + std::to_string(k)));
        row.id = parseInt32(row.sentId);
        row.mark = readMark(form.require(std::string(wire::field::Mark) + std::to_string(k)));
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
    const Account& staff = call.account;
    const std::string key = sheetKey(call);
    std::vector<SheetRow> rows = sheetRows(call.form);
    const bool saved = call.store.write([&](Connection& c) {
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
                notifyStudent(call, c, staff.teacherId, *row.id, push::PushEvent::Mark);
        }
        return true;
    });
    if (saved)
        return "Saved%" + std::to_string(rows.size());
    std::string out = "Not saved%";
    for (const SheetRow& row : rows) {
        if (row.fault.empty())
            continue;
        appendClean(out, row.sentId, "%^@");
        out += '^' + row.fault + '@';
    }
    return out;
}

// The staff member's teacher's marks, a row per student and a column per key with a mark.
std::string exportMarks(Call& call) {
    const std::int64_t teacherId = call.account.teacherId;
    return call.store.read([&](Connection& c) { return marksCsvOf(c, teacherId, {}); });
}

// "Imported%" and the number of changes, "%", and each change as student "^" key "^" old mark
// "^" new mark, followed by "@"; or "Not imported%" and each problem ("line N: reason")
// followed by "@". Nothing of a sheet with a problem is stored. The upload is bounded by the
// server's request body limit.
std::string importMarks(Call& call) {
    const std::int64_t teacherId = call.account.teacherId;
    const std::string csv(call.form.require(wire::field::CSV));
    const MarksImport result = call.store.write([&](Connection& c) {
        MarksImport plan = planMarksImport(c, teacherId, "your teacher", csv);
        writeMarkChanges(c, teacherId, plan.changes);
        // A student is told once, however many of their marks the sheet changed.
        std::set<std::int64_t> told;
        for (const MarkChange& change : plan.changes)
            if (!change.to.empty() && told.insert(change.student).second)
                notifyStudent(call, c, teacherId, change.student, push::PushEvent::Mark);
        return plan;
    });
    if (!result.problems.empty()) {
        std::string out = "Not imported%";
        for (const std::string& problem : result.problems) {
            appendClean(out, problem, "%@");
            out += '@';
        }
        return out;
    }
    std::string out = "Imported%" + std::to_string(result.changes.size()) + "%";
    for (const MarkChange& change : result.changes) {
        out += std::to_string(change.student) + "^" + change.key + "^";
        appendClean(out, change.from, "%^@");
        out += '^';
        appendClean(out, change.to, "%^@");
        out += '@';
    }
    return out;
}

} // namespace

void addMarkEndpoints(Endpoints& out) {
    // Read with the access check: the teacher is the one "Teacher" names.
    const std::string_view teacher = wire::field::Teacher;
    out.push_back(row(wire::endpoint::Student_Mode, {Access::Student, teacher, monthRead()},
                      Lane::Read, studentMode));
    out.push_back(row(wire::endpoint::Get_All_Marks, {Access::Student, teacher, allMarksRead()},
                      Lane::Read, allMarks));
    out.push_back(row(wire::endpoint::Get_Mark_Sheet, {Access::Staff}, Lane::Read, markSheet));
    out.push_back(
        row(wire::endpoint::Save_Mark_Sheet, {Access::Staff}, Lane::Write, saveMarkSheet));
    out.push_back(row(wire::endpoint::Export_Marks, {Access::Staff}, Lane::Read, exportMarks));
    Endpoint import = row(wire::endpoint::Import_Marks, {Access::Staff}, Lane::Write, importMarks);
    import.largeBody = true; // a real class's sheet is far past the normal bound
    out.push_back(std::move(import));
}

} // namespace sabora::server
