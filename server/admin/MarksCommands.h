#pragma once
// The admin commands over the marks as CSV (server/marks/MarksCsv.h).
#include "server/admin/Admin.h"
#include "server/store/Db.h"

#include <string>
#include <vector>

namespace sabora::server {

// `export-marks --teacher T [--key K]... [FILE]` and `import-marks --teacher T [--dry-run]
// FILE` (args[0] is the command; FILE "-" is standard input or output); the exit status.
int runMarksCsvCommand(Db& db, const std::vector<std::string>& args, AdminIo io);

} // namespace sabora::server
