/*
 * Runs the backup, restore and migration of the store a URL names, and turns each result into a
 * message and an exit status. Backup and restore go ahead when sqliteFile yields a file; otherwise
 * they print PostgreSQL's own command and return 2. Migration opens the store itself and leaves
 * the work to prepareStore.
 */
#include "server/admin/StoreCommands.h"

#include "server/store/Backup.h"
#include "server/store/StoreLock.h"
#include "server/store/Upgrade.h"

#include <ostream>

namespace sabora::server {
namespace {

constexpr const char* kPgBackup =
    "backups of a PostgreSQL store are PostgreSQL's own: "
    "pg_dump --format=custom --file=FILE DATABASE (see the README, Backups)";
constexpr const char* kPgRestore =
    "a PostgreSQL store is restored with PostgreSQL's own tools, the servers stopped: "
    "pg_restore --clean --if-exists --dbname=DATABASE FILE (see the README, Backups)";

// Hands back the status it was given, so a caller can report and return in one statement.
int refuse(AdminIo io, const std::string& text, int status) {
    io.err << "sabora-server admin: " << text << "\n";
    return status;
}

} // namespace

int runBackup(const std::string& url, const std::string& file, AdminIo io) {
    const auto store = sqliteFile(url);
    if (!store)
        return refuse(io, kPgBackup, 2);
    try {
        const std::size_t schema = backupSqlite(*store, file);
        io.out << "Backed up " << *store << " to " << file << " (schema " << schema
               << ", checked).\n";
        return 0;
    } catch (const BackupFailed& e) {
        return refuse(io, e.what(), 1);
    }
}

int runRestore(const std::string& url, const std::string& file, AdminIo io) {
    const auto store = sqliteFile(url);
    if (!store)
        return refuse(io, kPgRestore, 2);
    try {
        const std::size_t schema = restoreSqlite(file, *store);
        io.out << "Restored " << *store << " from " << file << " (schema " << schema << ").\n";
        // The restored file keeps the schema it was backed up with. With schema 3 in the file and
        // 5 known here the notice is printed, and the status is still 0 because the restore itself
        // succeeded.
        if (schema < knownSchemaVersion())
            io.out << "Its schema is older than this sabora-server's (" << knownSchemaVersion()
                   << "): upgrade it with admin migrate or serve --migrate.\n";
        return 0;
    } catch (const StoreInUse& e) {
        // Caught apart from BackupFailed so that its text is printed alone.
        return refuse(io, e.what(), 1);
    } catch (const BackupFailed& e) {
        return refuse(io, std::string(e.what()) + "; the store is left as it was", 1);
    }
}

int runMigrate(const std::string& url, const std::string& backupDir, std::int64_t now, AdminIo io) {
    try {
        auto db = openDb(url, 1);
        // Read before prepareStore, which may raise it: afterwards a new store, an upgraded one
        // and a current one would look alike.
        const std::size_t before = storedSchemaVersion(*db);
        prepareStore(*db, url, UpgradeOptions{true, backupDir, now}, io.out);
        // An upgrade from an older, nonzero schema prints neither line; prepareStore has io.out
        // for its own messages.
        if (before == 0)
            io.out << "Made the store (schema " << knownSchemaVersion() << ").\n";
        else if (before == knownSchemaVersion())
            io.out << "The store is up to date (schema " << before << ").\n";
        return 0;
    } catch (const std::exception& e) {
        return refuse(io, e.what(), 1);
    }
}

} // namespace sabora::server
