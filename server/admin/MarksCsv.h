#pragma once
// A teacher's marks as a sheet: CSV with a header row `id,name,<key>,...` and a row per student
// linked to the teacher, ordered by id; a cell is the stored mark, blank where there is none.
// Import reads the same shape, checks every row before anything is written, and then writes
// every change in one transaction, as the grade-entry endpoint writes a mark.
#include "server/admin/Admin.h"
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

// The sheet of the teacher's students. keys: its columns, in that order; when empty, every key
// any of the students has a mark for, in assessmentKeysInOrder's order.
std::string exportMarksCsv(Db& db, const std::string& teacher,
                           const std::vector<std::string>& keys);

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

// Checks the whole sheet against the store, then (unless dryRun or a row is bad) writes every
// change in one transaction.
MarksImport importMarksCsv(Db& db, const std::string& teacher, std::string_view csv, bool dryRun);

// `export-marks --teacher T [--key K]... [FILE]` and `import-marks --teacher T [--dry-run]
// FILE` (args[0] is the command; FILE "-" is standard input or output); the exit status.
int runMarksCsvCommand(Db& db, const std::vector<std::string>& args, AdminIo io);

} // namespace sabora::server
