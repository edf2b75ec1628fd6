/*
 * Turns a teacher's marks into a CSV sheet, and such a sheet back into writes on the marks table.
 * Export reads the roster, settles the columns and writes a row per student. Import has two
 * stages: the text is first parsed into rows and problems without the store, then the rows are
 * compared with the stored marks. Problems of both stages end in one list, and a single one holds
 * back every change. The functions that take a Db open the transaction and look the teacher up by
 * name; those that take a Connection work inside a transaction of their caller.
 */
#include "server/marks/MarksCsv.h"

#include "server/marks/Csv.h"
#include "wire/AssessmentKey.h"
#include "wire/Marks.h"
#include "wire/Text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace sabora::server {
namespace {

// Header cells are compared with these exactly, case included, after trimBlanks. Export writes the
// same two constants, so its header is one the import accepts.
constexpr std::string_view kIdColumn = "id";
constexpr std::string_view kNameColumn = "name";

// The same write as the grade-entry endpoint's: a blank mark is stored as an empty value.
constexpr std::string_view kWriteMark =
    "INSERT INTO marks (student_id, teacher_id, mark_key, value) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (student_id, teacher_id, mark_key) DO UPDATE SET value = excluded.value";

// A key that is absent and a key with an empty value both mean no mark, since a cleared mark stays
// in the table as an empty text. Code that reads the map has to treat the two alike.
struct StudentMarks {
    std::string name;
    std::map<std::string, std::string, std::less<>> marks; // key to stored value
};
using Roster = std::map<std::int64_t, StudentMarks>;

// Throws for an unknown name instead of returning nothing, so the steps after it in a transaction
// never run without a teacher.
std::int64_t teacherIdOf(Connection& c, const std::string& teacher) {
    const Rows r = c.exec("SELECT id FROM teachers WHERE name = $1", {teacher});
    if (r.empty())
        throw MarksCsvRefusal("no teacher named " + teacher + " (add it with add-teacher)");
    return r.integer(0, 0);
}

// The students linked to the teacher and their marks of that teacher, in one statement, so the
// sheet shows one moment of the store.
Roster rosterOf(Connection& c, std::int64_t teacherId) {
    // The left join keeps students without marks: each comes back as one row whose key is null. A
    // student with three marks comes back as three rows with the same id and name.
    const Rows r =
        c.exec("SELECT a.id, a.name, m.mark_key, m.value FROM accounts a "
               "JOIN links l ON l.student_id = a.id "
               "LEFT JOIN marks m ON m.student_id = a.id AND m.teacher_id = l.teacher_id "
               "WHERE l.teacher_id = $1 AND a.kind = 's' ORDER BY a.id",
               {teacherId});
    Roster roster;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        // The first row of a student makes the entry and later rows find it again, which folds the
        // joined rows into one entry per student.
        StudentMarks& student = roster[r.integer(i, 0)];
        student.name = r.text(i, 1);
        // Null is the left join's row for a student with no mark. The entry made above stays, so
        // the student still gets a line in the sheet.
        if (r.rows[i][2])
            student.marks[r.text(i, 2)] = r.text(i, 3);
    }
    return roster;
}

// Every key with a mark (not a cleared one) of any student, in their order.
std::vector<std::string> keysWithMarks(const Roster& roster) {
    std::set<std::string, std::less<>> used;
    for (const auto& [id, student] : roster)
        for (const auto& [key, value] : student.marks)
            if (!value.empty())
                used.insert(key);
    std::vector<std::string> keys;
    // Walking the fixed list, not the set, gives the month order: sorted as text, Quiz10_1 would
    // come before Quiz2_1. A stored key that is not in the list gets no column.
    for (const std::string& key : assessmentKeysInOrder())
        if (used.contains(key))
            keys.push_back(key);
    return keys;
}

// Stops at the first key that is unknown or repeated. An empty list passes, as marksCsvOf reads it
// as a request for the keys in use.
void checkKeys(const std::vector<std::string>& keys) {
    std::set<std::string_view> seen;
    for (const std::string& key : keys) {
        if (!isAssessmentKey(key))
            throw MarksCsvRefusal("--key " + key + " is not an assessment key (Quiz1_1 to " +
                                  "Quiz10_4, Monthly_Exam_1 to Monthly_Exam_10)");
        if (!seen.insert(key).second)
            throw MarksCsvRefusal("--key " + key + " is given twice");
    }
}

// ---- Import: the sheet's shape first, without the store.

struct Problem {
    std::size_t line;
    std::string reason;
};

// A row whose id could be read. Marks that could not be read are missing here, but each of them
// has left a problem, so an incomplete row is never written.
struct SheetRow {
    std::size_t line;
    std::int64_t id;
    std::vector<std::pair<std::string, std::string>> marks; // key to stored form
};

struct Sheet {
    std::vector<SheetRow> rows;
    std::vector<Problem> problems;
};

// The index of the name column is not kept: the header must have one, but the names in the rows
// are not read. Without an id column, id stays empty and no row is read.
struct Columns {
    std::size_t count = 0;
    std::optional<std::size_t> id;
    std::vector<std::pair<std::size_t, std::string>> keys; // column to key
};

// Goes on after a fault, so one run reports everything wrong with the header. For id,name,Quiz1_1
// the count is 3, id is 0 and keys holds the pair of 2 and Quiz1_1.
Columns readHeader(const CsvRecord& header, std::vector<Problem>& problems) {
    Columns columns;
    columns.count = header.fields.size();
    bool hasName = false;
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name(trimBlanks(header.fields[i]));
        // Tested before the kind of column, so a second "id" cannot replace the first index and a
        // key cannot get two cells in one row.
        if (!seen.insert(name).second) {
            problems.push_back({header.line, "column \"" + name + "\" appears twice"});
        } else if (name == kIdColumn) {
            columns.id = i;
        } else if (name == kNameColumn) {
            hasName = true;
        } else if (isAssessmentKey(name)) {
            columns.keys.emplace_back(i, name);
        } else {
            problems.push_back({header.line, "column " + std::to_string(i + 1) + " \"" + name +
                                                 "\" is not id, name or an assessment key"});
        }
    }
    if (!columns.id)
        problems.push_back({header.line, "no \"id\" column"});
    if (!hasName)
        problems.push_back({header.line, "no \"name\" column"});
    return columns;
}

// One student's row; nullopt when its id cannot be read.
std::optional<SheetRow> readRow(const CsvRecord& record, const Columns& columns,
                                std::map<std::int64_t, std::size_t>& firstLines,
                                std::vector<Problem>& problems) {
    // The column indexes all lie below count, so this test keeps the field accesses below in
    // range. A row that is too long is refused as well as one that is too short.
    if (record.fields.size() != columns.count) {
        problems.push_back({record.line, std::to_string(record.fields.size()) +
                                             " fields, but the header has " +
                                             std::to_string(columns.count)});
        return std::nullopt;
    }
    const std::string& idText = record.fields[*columns.id];
    const auto id = parseInt32(idText);
    if (!id) {
        problems.push_back({record.line, "\"" + idText + "\" is not a student id"});
        return std::nullopt;
    }
    // emplace leaves the earlier line in place when the id is known, so a third appearance also
    // points at the first. The row is read on, so that its bad marks are reported in the same run.
    if (const auto [first, fresh] = firstLines.emplace(*id, record.line); !fresh)
        problems.push_back({record.line, "student " + std::to_string(*id) +
                                             " again (first on line " +
                                             std::to_string(first->second) + ")"});
    SheetRow row{record.line, *id, {}};
    for (const auto& [column, key] : columns.keys) {
        const std::string& typed = record.fields[column];
        if (auto mark = readMark(typed))
            row.marks.emplace_back(key, std::move(*mark));
        else
            problems.push_back({record.line, key + " \"" + typed + "\" is not a mark: a number " +
                                                 "from 0 to " + std::to_string(kHighestMark) +
                                                 ", or blank"});
    }
    return row;
}

Sheet readSheet(std::string_view csv) {
    std::vector<CsvRecord> records = readCsv(csv);
    // Dropped before the header is picked, so empty lines may come before it. The records keep
    // their physical line numbers, and messages still point at the right place.
    std::erase_if(records, [](const CsvRecord& r) { return r.blank(); });
    Sheet sheet;
    if (records.empty()) {
        sheet.problems.push_back({1, "no header row"});
        return sheet;
    }
    std::optional<Columns> columns;
    // A malformed header leaves columns empty. The loop below reports its problem and then reads
    // no data row, as there is nothing to match the fields against.
    if (records[0].problem.empty())
        columns = readHeader(records[0], sheet.problems);
    std::map<std::int64_t, std::size_t> firstLines;
    for (const CsvRecord& record : records) {
        if (!record.problem.empty()) {
            sheet.problems.push_back({record.line, record.problem});
            continue;
        }
        // The header is known by its address in the vector, which works because the loop goes by
        // reference. The test for an id column guards the dereference in readRow; malformed
        // records further down are still reported.
        if (&record == &records[0] || !columns || !columns->id)
            continue;
        if (auto row = readRow(record, *columns, firstLines, sheet.problems))
            sheet.rows.push_back(std::move(*row));
    }
    return sheet;
}

// ---- Import: the sheet against the store.

// Why a student of the sheet cannot be written to.
std::string notOfTeacher(Connection& c, std::int64_t id, std::string_view teacher) {
    // Asked only after studentOf found nothing, to tell a missing account from one that is not
    // linked to this teacher. An account of another kind counts as no student.
    const Rows r = c.exec("SELECT 1 FROM accounts WHERE id = $1 AND kind = 's'", {id});
    if (r.empty())
        return "no student with id " + std::to_string(id);
    return "student " + std::to_string(id) + " is not a student of " + std::string(teacher);
}

// The marks of one student of the teacher; nullopt when the id is no student of theirs. A
// look-up per row of the sheet, not the whole class: an endpoint's import runs where every
// other write waits for it, so its cost follows the sheet's size.
std::optional<StudentMarks> studentOf(Connection& c, std::int64_t teacherId, std::int64_t id) {
    // A linked student without marks still gives one row, with a null key, so an empty result
    // means the id is not a linked student.
    const Rows r =
        c.exec("SELECT a.name, m.mark_key, m.value FROM links l "
               "JOIN accounts a ON a.id = l.student_id "
               "LEFT JOIN marks m ON m.student_id = l.student_id AND m.teacher_id = l.teacher_id "
               "WHERE l.student_id = $1 AND l.teacher_id = $2 AND a.kind = 's'",
               {id, teacherId});
    if (r.empty())
        return std::nullopt;
    StudentMarks student;
    student.name = r.text(0, 0);
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i][1])
            student.marks[r.text(i, 1)] = r.text(i, 2);
    return student;
}

// Gives problems or changes, never both. Rows are checked against the store even when the sheet
// already has problems, so the user sees them all at once.
MarksImport plan(Connection& c, std::int64_t teacherId, std::string_view teacher,
                 const Sheet& sheet) {
    std::vector<Problem> problems = sheet.problems;
    std::vector<MarkChange> changes;
    for (const SheetRow& row : sheet.rows) {
        const std::optional<StudentMarks> student = studentOf(c, teacherId, row.id);
        if (!student) {
            problems.push_back({row.line, notOfTeacher(c, row.id, teacher)});
            continue;
        }
        for (const auto& [key, mark] : row.marks) {
            // No entry and a stored empty value both read as "", so an empty mark over either is
            // no change. Over a stored "7" it is a change from "7" to "". Texts are compared, so
            // both sides must be in the stored form.
            const auto stored = student->marks.find(key);
            const std::string old = stored == student->marks.end() ? "" : stored->second;
            if (old != mark)
                changes.push_back({row.id, key, old, mark});
        }
    }
    MarksImport out;
    if (!problems.empty()) {
        std::stable_sort(problems.begin(), problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        for (const Problem& p : problems)
            out.problems.push_back("line " + std::to_string(p.line) + ": " + p.reason);
        return out;
    }
    out.changes = std::move(changes);
    return out;
}

} // namespace

// Built on the first call and kept for the life of the program, so callers may hold on to the
// reference.
const std::vector<std::string>& assessmentKeysInOrder() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (int month = 1; month <= AssessmentKey::kMonths; ++month) {
            for (int number = 1; number <= AssessmentKey::kQuizzesPerMonth; ++number)
                out.push_back(AssessmentKey::quiz(month, number));
            out.push_back(AssessmentKey::exam(month));
        }
        return out;
    }();
    return keys;
}

// A name as a spreadsheet shows it, never as a formula it runs: students choose their own names,
// and a cell that starts with one of these is read as a formula ("=HYPERLINK(...)"). The
// apostrophe that a spreadsheet takes as "text" goes before it; import never writes names.
std::string inertName(const std::string& name) {
    // Only the first character counts: "a-b" stays as it is, while "-b" becomes "'-b".
    if (!name.empty() && std::string_view("=+-@\t\r").find(name.front()) != std::string_view::npos)
        return "'" + name;
    return name;
}

std::string marksCsvOf(Connection& c, std::int64_t teacherId,
                       const std::vector<std::string>& keys) {
    // Repeated here because callers with a connection of their own do not pass through
    // exportMarksCsv.
    checkKeys(keys);
    const Roster roster = rosterOf(c, teacherId);
    const std::vector<std::string> columns = keys.empty() ? keysWithMarks(roster) : keys;
    std::vector<std::string> fields{std::string(kIdColumn), std::string(kNameColumn)};
    fields.insert(fields.end(), columns.begin(), columns.end());
    std::string out;
    appendCsvRecord(out, fields);
    for (const auto& [id, student] : roster) {
        fields = {std::to_string(id), inertName(student.name)};
        for (const std::string& key : columns) {
            const auto mark = student.marks.find(key);
            // A missing mark still adds an empty field. Every record then has as many fields as
            // the header, which the import insists on.
            fields.push_back(mark == student.marks.end() ? "" : mark->second);
        }
        appendCsvRecord(out, fields);
    }
    return out;
}

MarksImport planMarksImport(Connection& c, std::int64_t teacherId, std::string_view teacherName,
                            std::string_view csv) {
    return plan(c, teacherId, teacherName, readSheet(csv));
}

// Overwrites without looking at the change's old value or at the link between student and teacher.
// The changes must therefore come from a plan made in the same transaction.
void writeMarkChanges(Connection& c, std::int64_t teacherId,
                      const std::vector<MarkChange>& changes) {
    for (const MarkChange& change : changes)
        c.exec(kWriteMark, {change.student, teacherId, change.key, change.to});
}

std::string exportMarksCsv(Db& db, const std::string& teacher,
                           const std::vector<std::string>& keys) {
    // A bad key is refused before any transaction is opened.
    checkKeys(keys);
    return db.read([&](Connection& c) { return marksCsvOf(c, teacherIdOf(c, teacher), keys); });
}

MarksImport importMarksCsv(Db& db, const std::string& teacher, std::string_view csv, bool dryRun) {
    // Parsed before the store is entered, so a write transaction lasts only for the look-ups and
    // the writes.
    const Sheet sheet = readSheet(csv);
    if (dryRun)
        return db.read(
            [&](Connection& c) { return plan(c, teacherIdOf(c, teacher), teacher, sheet); });
    // Checked and written in the one transaction, so no change between the two slips through.
    return db.write([&](Connection& c) {
        const std::int64_t teacherId = teacherIdOf(c, teacher);
        MarksImport result = plan(c, teacherId, teacher, sheet);
        // With any problem the list of changes is empty, so this writes nothing and the problems
        // are returned.
        writeMarkChanges(c, teacherId, result.changes);
        return result;
    });
}

} // namespace sabora::server
