/*
 * Decides what happens to a store before it is used, from the schema version it holds and the one
 * this program knows. An older store is refused unless options.migrate is set; a SQLite one is
 * checked before that and backed up after it, and only then does migrate() run. Other stores, and
 * those whose version cannot be read, go to migrate() directly.
 */
#include "server/store/Upgrade.h"

#include "server/store/Backup.h"
#include "server/store/BackupSchedule.h"

#include <filesystem>

namespace sabora::server {
namespace {

std::string refusal(std::size_t stored, bool sqlite) {
    return "the store is of schema " + std::to_string(stored) + " and this sabora-server uses " +
           std::to_string(knownSchemaVersion()) +
           ": upgrade it with serve --migrate or admin migrate" +
           (sqlite ? " (a backup of it is taken first)"
                   : " once you have backed the database up with pg_dump");
}

} // namespace

std::string preMigrationName(std::int64_t now, std::size_t schema) {
    std::string name = backupName(now);
    // Goes in before the last three characters of backupName's result, which so stay at the end;
    // on a name shorter than three the position would wrap and insert would throw.
    name.insert(name.size() - 3, "-schema-" + std::to_string(schema));
    return name;
}

void prepareStore(Db& db, const std::string& url, const UpgradeOptions& options,
                  std::ostream& report) {
    const auto file = sqliteFile(url);
    std::size_t stored = 0;
    try {
        stored = storedSchemaVersion(db);
    } catch (const std::exception&) {
        // migrate() says what is wrong with a store whose schema cannot be read.
        migrate(db, report);
        return;
    }
    // Version 0 is no upgrade, nor is one equal to or above knownSchemaVersion(): those need no
    // options.migrate and get no backup.
    const bool upgrade = stored != 0 && stored < knownSchemaVersion();
    // A damaged file is told as such, never backed up; migrate() checks every other store.
    if (upgrade && file)
        checkStoreFile(db);
    if (upgrade && !options.migrate)
        throw NeedsMigration(refusal(stored, file.has_value()));
    if (upgrade && file) {
        const std::filesystem::path folder = options.backupDir.empty()
                                                 ? std::filesystem::path(*file).parent_path()
                                                 : std::filesystem::path(options.backupDir);
        const std::string copy = (folder / preMigrationName(options.now, stored)).string();
        backupSqlite(*file, copy);
        report << "sabora-server: the store of schema " << stored << " is backed up in " << copy
               << "\n";
    }
    migrate(db, report);
    if (upgrade)
        report << "sabora-server: migrated the store from schema " << stored << " to "
               << knownSchemaVersion() << "\n";
}

} // namespace sabora::server
