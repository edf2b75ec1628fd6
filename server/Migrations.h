#pragma once
#include "server/Db.h"

#include <ostream>

namespace sabora::server {

// Creates the schema or brings it up to date; safe to run from several processes at once.
// What a step finds worth telling the school (user names that now compare equal) goes to
// report, or to the standard error.
void migrate(Db& db);
void migrate(Db& db, std::ostream& report);

} // namespace sabora::server
