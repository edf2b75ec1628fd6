#include "server/store/Backup.h"

#include "server/store/Migrations.h"
#include "server/store/StoreLock.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sabora::server {
namespace {

namespace fs = std::filesystem;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, CloseDb>;

// A SQLite failure with its code, so that a busy store can be told from a damaged one.
struct SqliteFailure : BackupFailed {
    SqliteFailure(const std::string& what, int rc) : BackupFailed(what), code(rc & 0xff) {}
    int code;
};

Handle open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Handle db(raw);
    if (rc != SQLITE_OK)
        throw SqliteFailure(
            "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"), rc);
    return db;
}

// The first column of the first row of sql; an empty text for no row.
std::string single(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE)
        return {};
    if (rc != SQLITE_ROW)
        throw SqliteFailure(sqlite3_errmsg(db), rc);
    const auto* text = sqlite3_column_text(raw, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// An error text on one line: SQLite's integrity report may span several.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return text;
}

void removeWithSideFiles(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(path + suffix, ignored);
}

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor(const std::string& path, int flags, mode_t mode = 0)
        : m_fd(::open(path.c_str(), flags | O_CLOEXEC, mode)) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool open() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

void sync(const std::string& path, int flags) {
    const Descriptor file(path, flags);
    if (!file.open() || ::fsync(file.get()) != 0)
        throw BackupFailed("cannot write " + path + " to disk: " + std::strerror(errno));
}

std::string folderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// Who may read a copy: the permission bits and owner of the file it stands in for.
struct Access {
    mode_t mode = 0600;
    std::optional<uid_t> owner;
    gid_t group = 0;
};

Access accessOf(const std::string& path, mode_t fallback) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Access{fallback, std::nullopt, 0};
    return Access{static_cast<mode_t>(st.st_mode & 0777), st.st_uid, st.st_gid};
}

// An empty file for a copy, made here so that the copy is no more readable than what it
// stands in for.
void makeFile(const std::string& path, const Access& access) {
    const Descriptor file(path, O_WRONLY | O_CREAT | O_EXCL, access.mode);
    if (!file.open())
        throw BackupFailed("cannot make " + path + ": " + std::strerror(errno));
    // A restore run as root leaves the store to the service's user, as it was; anyone else
    // cannot give a file away, and need not.
    if (access.owner && ::geteuid() == 0 && ::fchown(file.get(), *access.owner, access.group) != 0)
        throw BackupFailed("cannot give " + path +
                           " to the store's owner: " + std::strerror(errno));
    ::fchmod(file.get(), access.mode); // the umask may have taken bits away
}

// Copies from (opened with flags) to to: into temp first, which is checked, then beforeRename
// runs, then temp is renamed over to. Nothing is left under temp when it fails.
std::size_t writeCopy(
    const std::string& from, int flags, const std::string& to, const std::string& temp,
    const Access& access, const std::function<void()>& beforeRename = [] {}) {
    removeWithSideFiles(temp);
    std::size_t version = 0;
    try {
        makeFile(temp, access);
        {
            Handle source = open(from, flags);
            sqlite3_busy_timeout(source.get(), 10000);
            Handle copy = open(temp, SQLITE_OPEN_READWRITE);
            const std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
                sqlite3_backup_init(copy.get(), "main", source.get(), "main"),
                sqlite3_backup_finish);
            if (!backup)
                throw BackupFailed("cannot copy " + from + ": " + sqlite3_errmsg(copy.get()));
            // All pages in one step: one read transaction, so the copy is one moment of the
            // store however many writes land meanwhile (they go to the log, beside the reader).
            const int rc = sqlite3_backup_step(backup.get(), -1);
            if (rc != SQLITE_DONE)
                throw SqliteFailure(sqlite3_errstr(rc), rc);
            // The copy took the store's WAL mode; out of it, the copy is one file.
            if (single(copy.get(), "PRAGMA journal_mode=DELETE") != "delete")
                throw BackupFailed("cannot finish the copy " + temp);
        }
        version = checkCopy(temp);
        sync(temp, O_RDONLY);
        beforeRename();
        if (::rename(temp.c_str(), to.c_str()) != 0)
            throw BackupFailed("cannot rename " + temp + " to " + to + ": " + std::strerror(errno));
    } catch (...) {
        removeWithSideFiles(temp);
        throw;
    }
    // The copy is in place; a folder that cannot be synced makes it no less so.
    try {
        sync(folderOf(to), O_RDONLY | O_DIRECTORY);
    } catch (const BackupFailed&) {
    }
    return version;
}

// Takes the store out of WAL mode, which SQLite allows only while no other connection has it
// open, so that the rename replaces the whole store: a log left beside the new file would be
// read into it. A store too damaged to open loses its log instead.
void releaseStore(const std::string& store) {
    try {
        Handle db = open(store, SQLITE_OPEN_READWRITE);
        if (single(db.get(), "PRAGMA journal_mode=DELETE") != "delete")
            throw StoreInUse("a process has the store " + store + " open: stop it first");
        return;
    } catch (const SqliteFailure& e) {
        if (e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED)
            throw StoreInUse("a process has the store " + store + " open: stop it first");
    }
    std::error_code ignored;
    fs::remove(store + "-wal", ignored);
    fs::remove(store + "-shm", ignored);
}

} // namespace

std::optional<std::string> sqliteFile(std::string_view url) {
    if (!url.starts_with("sqlite:"))
        return std::nullopt;
    return std::string(url.substr(7));
}

std::size_t checkCopy(const std::string& file) {
    if (!fs::is_regular_file(file))
        throw BackupFailed("no backup file " + file);
    try {
        Handle db = open(file, SQLITE_OPEN_READONLY);
        const std::string verdict = single(db.get(), "PRAGMA integrity_check");
        if (verdict != "ok")
            throw BackupFailed("the backup " + file + " is damaged (" + oneLine(verdict) + ")");
        if (single(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                             "'schema_migrations'") != "1")
            throw BackupFailed(file + " holds no sabora-server store");
        const std::string version =
            single(db.get(), "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (version.empty() || version == "0")
            throw BackupFailed(file + " holds no sabora-server store");
        return static_cast<std::size_t>(std::stoull(version));
    } catch (const SqliteFailure& e) {
        throw BackupFailed("the backup " + file + " cannot be read (" + oneLine(e.what()) + ")");
    }
}

std::size_t backupSqlite(const std::string& store, const std::string& file) {
    if (!fs::is_regular_file(store))
        throw BackupFailed("no store file " + store);
    std::error_code ec;
    if (fs::equivalent(store, file, ec))
        throw BackupFailed(file + " is the store itself: give the copy a name of its own");
    try {
        fs::create_directories(folderOf(file));
        Access access = accessOf(store, 0600);
        access.owner.reset(); // a backup belongs to whoever takes it
        return writeCopy(store, SQLITE_OPEN_READWRITE, file, file + ".partial", access);
    } catch (const SqliteFailure& e) {
        if (e.code == SQLITE_CORRUPT || e.code == SQLITE_NOTADB)
            throw BackupFailed("the store " + store + " is damaged (" + oneLine(e.what()) +
                               "): no copy was kept");
        throw BackupFailed("cannot back up " + store + ": " + oneLine(e.what()));
    } catch (const fs::filesystem_error& e) {
        throw BackupFailed("cannot back up " + store + ": " + e.what());
    }
}

std::size_t restoreSqlite(const std::string& file, const std::string& store) {
    const std::size_t version = checkCopy(file);
    if (version > knownSchemaVersion())
        throw BackupFailed("the backup " + file + " is of schema " + std::to_string(version) +
                           ", newer than this sabora-server knows (" +
                           std::to_string(knownSchemaVersion()) +
                           "): restore it with that version or a newer one");
    fs::create_directories(folderOf(store));
    const StoreLock alone(store, StoreLock::Mode::Exclusive);
    const bool replacing = fs::exists(store);
    try {
        Access access = accessOf(replacing ? store : file, 0600);
        if (!replacing)
            access.owner.reset();
        writeCopy(file, SQLITE_OPEN_READONLY, store, store + ".restoring", access, [&] {
            if (replacing)
                releaseStore(store);
        });
    } catch (const SqliteFailure& e) {
        throw BackupFailed("cannot restore " + file + ": " + oneLine(e.what()));
    }
    return version;
}

} // namespace sabora::server
