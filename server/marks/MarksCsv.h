#pragma once
// A teacher's marks as a sheet: CSV with a header row `id,name,<key>,...` and a row per student
// linked to the teacher, ordered by id; a cell is the stored mark, blank where there is none.
// Import reads the same shape, checks every row before anything is written, and then writes
// every change in one transaction, as the grade-entry endpoint writes a mark. The admin
// commands and the staff endpoints both work through these.
#include "server/store/Db.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

// A command that cannot run as given (no such teacher, a key that is no assessment key).
struct MarksCsvRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every assessment key, month by month: the month's four quizzes, then its exam.
const std::vector<std::string>& assessmentKeysInOrder();

struct MarkChange {
    std::int64_t student = 0;
    std::string key;
    std::string from; // "" for no mark
    std::string to;
};

struct MarksImport {
    // "line N: reason", in line order; when there is any, nothing was written.
    std::vector<std::string> problems;
    std::vector<MarkChange> changes; // made, or that would be made on a dry run
};

// The sheet of the teacher's students, read on c. keys: its columns, in that order; when empty,
// every key any of the students has a mark for, in assessmentKeysInOrder's order.
std::string marksCsvOf(Connection& c, std::int64_t teacherId, const std::vector<std::string>& keys);

// The whole sheet checked against the store on c: the problems, or the changes it makes.
// teacherName: how a problem names the teacher ("student 7 is not a student of <teacherName>").
MarksImport planMarksImport(Connection& c, std::int64_t teacherId, std::string_view teacherName,
                            std::string_view csv);

// Writes the changes a plan found, inside the caller's transaction.
void writeMarkChanges(Connection& c, std::int64_t teacherId,
                      const std::vector<MarkChange>& changes);

// The same, by the teacher's name (a MarksCsvRefusal when there is no such teacher).
std::string exportMarksCsv(Db& db, const std::string& teacher,
                           const std::vector<std::string>& keys);
// Checks the whole sheet against the store, then (unless dryRun or a row is bad) writes every
// change in one transaction.
MarksImport importMarksCsv(Db& db, const std::string& teacher, std::string_view csv, bool dryRun);

} // namespace sabora::server
