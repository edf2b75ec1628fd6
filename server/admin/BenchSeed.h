#pragma once
// `sabora-server admin --db DB bench-seed --students N --tokens FILE`: a school for the load
// benchmark (scripts/bench.sh), left out of the help. Adds N students linked to the demo
// teacher, each with a year of marks and a session of its own, in one transaction, and appends
// "ID TOKEN" lines (one a student) to FILE once it is committed.
#include "server/accounts/Passwords.h"
#include "server/admin/Admin.h"
#include "server/common/Clock.h"
#include "server/store/Db.h"

#include <string>
#include <vector>

namespace sabora::server {

int runBenchSeed(Db& db, Passwords& passwords, const Clock& clock,
                 const std::vector<std::string>& args, AdminIo io);

} // namespace sabora::server
