#pragma once
#include "server/Db.h"

namespace sabora::server {

// Creates the schema or brings it up to date; safe to run from several processes at once.
void migrate(Db& db);

} // namespace sabora::server
