#pragma once
#include "server/store/Db.h"

#include <ostream>
#include <stdexcept>

namespace sabora::server {

// A store the program must not serve from: made by a newer version, not writable by this
// process, or damaged. The text is one line for the operator.
struct StoreUnusable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checks the store and creates the schema or brings it up to date; safe to run from several
// processes at once. Throws StoreUnusable for a store that cannot be served from.
// What a step finds worth telling the school (user names that now compare equal) goes to
// report, or to the standard error.
void migrate(Db& db);
void migrate(Db& db, std::ostream& report);
// Only the first upTo steps: a store as an older sabora-server left it (for the tests of
// upgrades).
void migrate(Db& db, std::ostream& report, std::size_t upTo);

// The newest step this program knows, and the newest the store has run (0: a fresh store).
std::size_t knownSchemaVersion();
std::size_t storedSchemaVersion(Db& db);

// SQLite's check of the file's pages (PRAGMA quick_check); throws StoreUnusable when it fails.
void checkStoreFile(Db& db);

} // namespace sabora::server
