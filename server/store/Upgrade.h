#pragma once
// Opening a store for use the way an operator expects of an upgrade: a fresh store gets the
// schema, a current one is checked, and an older one is migrated only when asked to, on SQLite
// only after a backup of it.
#include "server/store/Db.h"
#include "server/store/Migrations.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace sabora::server {

// The store is of an older schema and migrating was not asked for.
struct NeedsMigration : StoreUnusable {
    using StoreUnusable::StoreUnusable;
};

struct UpgradeOptions {
    bool migrate = false;
    // Where the backup before a migration goes; empty: the store file's own folder.
    std::string backupDir;
    std::int64_t now = 0; // seconds since the epoch, for the backup's name
};

// Checks, backs up and migrates as above; what it did goes to report, one line each. Throws
// NeedsMigration, BackupFailed (the backup failed: nothing was migrated) or StoreUnusable.
void prepareStore(Db& db, const std::string& url, const UpgradeOptions& options,
                  std::ostream& report);

// The name of the backup taken before a migration: the time, then the schema it holds.
std::string preMigrationName(std::int64_t now, std::size_t schema);

} // namespace sabora::server
