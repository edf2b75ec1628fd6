#pragma once
// Copies of a SQLite store that restore: taken while a server keeps serving the store, and put
// back only after they are checked. PostgreSQL has its own tools for both (pg_dump and
// pg_restore).
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sabora::server {

// A copy could not be made, or may not be used; the text is one line for the operator. When
// it is thrown, nothing was changed: no file under the copy's name, no store replaced.
struct BackupFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file of a "sqlite:PATH" store; nullopt for any other store.
std::optional<std::string> sqliteFile(std::string_view url);

// Writes a consistent copy of the store file to file while other connections keep reading and
// writing the store: SQLite's online backup in one read transaction, written under a temporary
// name, checked (PRAGMA integrity_check, the schema there) and only then renamed into place. The
// copy is one file of its own (no log beside it), as readable as the store. Returns the
// schema step the copy holds.
std::size_t backupSqlite(const std::string& store, const std::string& file);

// Checks a copy before it is used: a SQLite file that passes PRAGMA integrity_check and holds
// a store's schema. Returns its schema step; throws BackupFailed saying what is wrong.
std::size_t checkCopy(const std::string& file);

// Replaces the store file by the copy in file, in one step (a rename), once the copy is
// checked and is of a schema this program knows, and only while no process has the store
// open: neither a process of this program (StoreLock) nor any other SQLite connection (the
// store cannot leave WAL mode then). Throws StoreInUse or BackupFailed, and then changes
// nothing. Returns the schema step restored.
std::size_t restoreSqlite(const std::string& file, const std::string& store);

} // namespace sabora::server
