// Backups and restores of a SQLite store through the real binary: a copy taken while clients
// write holds every write answered before it, a restore puts back only a sound copy of a
// schema this version knows, and neither leaves a half file or touches a store in use.
#include "server/store/Backup.h"
#include "StoreTest.h"
#include "server/store/Migrations.h"
#include "server/store/StoreLock.h"
#include "tests/support/ChildProcess.h"
#include "wire/AssessmentKey.h"

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace sabora::test {
namespace {

namespace fs = std::filesystem;

// Status 1 covers many kinds of refusal, so the tests also look in the error text for the words
// that tell them apart.
struct Outcome {
    int status;
    std::string errors;
};

// Runs the binary to its end; a server that starts serving is stopped, and its status is
// then that of the signal.
Outcome run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SABORA_SERVER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // Only the error output is piped. It is read to its end before the wait, because a child that
    // fills the pipe would block and never exit.
    ChildProcess p(Launch(argv).errors(Stream::pipe()));
    Outcome r{0, {}};
    for (std::string line; p.readErrorLine(line);) {
        r.errors += line + "\n";
        // Without this a server that starts against expectation would keep the loop reading for
        // ever; stopped, it shows up as a wrong status instead.
        if (line.find("serving on") != std::string::npos)
            p.kill(SIGTERM);
    }
    r.status = p.wait();
    return r;
}

std::string fileOf(const std::string& url) {
    // The prefix is cut by length and not checked, so the url must be that of a SQLite store.
    return url.substr(std::string_view("sqlite:").size());
}

// Binary mode lets the tests compare files byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A set, because a directory is listed in no fixed order.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A store with the schema, a teacher of the given name and, for a store of many pages,
// filler rows; closed again.
void makeStore(const std::string& url, const std::string& teacher, int filler = 0) {
    auto db = server::openDb(url, 1);
    server::migrate(*db);
    db->write([&](server::Connection& c) {
        c.exec("INSERT INTO teachers (name, subject) VALUES ($1, 'Physics')", {teacher});
        // Each row carries 100 letters and its number, so 2000 rows take over 200,000 bytes, about
        // 50 pages of 4096 bytes. That is well past the 16 pages that damage() asks for.
        for (int i = 0; i < filler; ++i)
            c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('filler', $1, 0)",
                   {std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i)});
    });
}

std::vector<std::string> teachers(const std::string& url) {
    auto db = server::openDb(url, 1);
    const server::Rows r = db->read(
        [](server::Connection& c) { return c.exec("SELECT name FROM teachers ORDER BY name"); });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        names.push_back(r.text(i, 0));
    return names;
}

// Every page after the first (the header and the schema) zeroed.
void damage(const std::string& file) {
    const auto size = fs::file_size(file);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_GT(size, 16u * 4096u);
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The length stays the same and the first page is left whole, so the file still looks like a
    // SQLite database. The fault shows only when the later pages are read.
    const std::vector<char> zeros(size - 4096, 0);
    ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 4096), static_cast<ssize_t>(zeros.size()));
    ::close(fd);
}

TEST(BackupTest, ACopyTakenWhile64ClientsWriteRestoresWithEveryWriteAnsweredBeforeIt) {
    TestServer server(StoreKind::Sqlite);
    server.addTeacher("Teacher_Alpha", "Physics");
    auto [staff, staffId] = server.staff("Teacher_Alpha", "assistant");
    std::vector<std::int64_t> students;
    for (const char* name : {"mona", "omar"}) {
        auto [b, id] = server.student(name);
        server.link(b, id, "Teacher_Alpha");
        students.push_back(id);
    }
    const std::vector<std::string> keys = AssessmentKey::quizKeys();
    // Each writer raises one mark of its own (a student and a key) 1, 2, 3, ...
    constexpr int kWriters = 64;
    // The two together give each writer a mark no other writes: writers 4 and 5 share key 2 but
    // have different students, while 4 and 6 share a student but not a key. The 64 writers need 32
    // keys.
    auto student = [&](int w) { return students[w % 2]; };
    auto key = [&](int w) { return keys[w / 2]; };
    // The last value for which each writer has had its reply. It is set after the reply, so it can
    // lag behind the store but not run ahead of it.
    std::vector<std::atomic<int>> answered(kWriters);
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::latch started(kWriters);
    std::vector<std::thread> writers;
    // Each thread works on its own copy of the staff browser, and its values only rise, so one
    // stored number tells which of its writes are there.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w, b = staff]() mutable {
            for (int n = 1; !stop; ++n) {
                const Reply r = b.post("/Update_Student.php", {{"NewValue", std::to_string(n)},
                                                               {"UPDATEx", key(w)},
                                                               {key(w), key(w)},
                                                               {"AdminID", std::to_string(staffId)},
                                                               {"ID", std::to_string(student(w))}});
                if (r.status != 200) {
                    ++refused;
                    break;
                }
                answered[w] = n;
                // Counted once per writer, at its third answer, so that all 64 are in full flow
                // before the backup starts.
                if (n == 3)
                    started.count_down();
            }
        });
    started.wait();
    std::vector<int> before(kWriters);
    // Noted before the backup is started. Taken later, the values could include writes that the
    // copy rightly lacks.
    for (int w = 0; w < kWriters; ++w)
        before[w] = answered[w];
    const fs::path dir = fs::path(fileOf(server.storeUrl())).parent_path();
    const std::string copy = (dir / "copy.db").string();
    const Outcome backup = run({"admin", "backup", "--db", server.storeUrl(), copy});
    // The writers go on until the backup has ended. They are joined before the first ASSERT,
    // because that may return from the test, and destroying a thread that is still joinable ends
    // the program.
    stop = true;
    for (auto& t : writers)
        t.join();
    ASSERT_EQ(backup.status, 0) << backup.errors;
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(fs::exists(copy + ".partial"));

    // Restored into another store, so what is read below can only have come from the copy.
    TestStore fresh(StoreKind::Sqlite);
    const Outcome restore = run({"admin", "restore", copy, "--db", fresh.url()});
    ASSERT_EQ(restore.status, 0) << restore.errors;
    auto db = server::openDb(fresh.url(), 1);
    server::migrate(*db); // checks the pages and finds nothing to do
    EXPECT_EQ(
        db->read([](server::Connection& c) { return c.exec("PRAGMA integrity_check").text(0, 0); }),
        "ok");
    for (int w = 0; w < kWriters; ++w) {
        const server::Rows r = db->read([&](server::Connection& c) {
            return c.exec("SELECT value FROM marks WHERE student_id = $1 AND mark_key = $2",
                          {student(w), key(w)});
        });
        ASSERT_FALSE(r.empty()) << "writer " << w;
        // At least, not equal: the copy may also hold writes answered while it was being taken. If
        // 7 was answered before, then 7 or 9 is right and 6 means a lost write.
        EXPECT_GE(std::stoi(r.text(0, 0)), before[w]) << "writer " << w;
    }
}

TEST(BackupTest, AFailedBackupLeavesNoFileUnderItsName) {
    TestStore store(StoreKind::Sqlite);
    makeStore(store.url(), "Teacher_Alpha", 2000);
    damage(fileOf(store.url()));
    const fs::path dir = fs::path(fileOf(store.url())).parent_path();
    const std::string fresh = (dir / "fresh.db").string();
    const std::string older = (dir / "older.db").string();
    // Stands for a good backup from an earlier run, which a failed one must not overwrite.
    std::ofstream(older) << "an older backup";
    // One name is free and the other taken: after the failure the first must still be missing and
    // the second still there.
    for (const std::string& file : {fresh, older}) {
        const bool existed = fs::exists(file);
        const Outcome r = run({"admin", "backup", "--db", store.url(), file});
        EXPECT_EQ(r.status, 1) << r.errors;
        EXPECT_NE(r.errors.find("damaged"), std::string::npos) << r.errors;
        EXPECT_EQ(fs::exists(file), existed) << file;
        // The unfinished copy and the files SQLite may put beside it must all be gone.
        for (const char* side : {".partial", ".partial-journal", ".partial-wal", ".partial-shm"})
            EXPECT_FALSE(fs::exists(file + side)) << file << side;
    }
    EXPECT_EQ(bytes(older), "an older backup");
}

TEST(BackupTest, ABackupOntoTheStoreItselfIsRefused) {
    TestStore store(StoreKind::Sqlite);
    makeStore(store.url(), "Teacher_Alpha");
    const std::string file = fileOf(store.url());
    const std::string before = bytes(file);
    // The second path names the same file in another spelling, so comparing the two paths as text
    // would not be enough. This relies on the store's file being called test.db.
    for (const std::string& same : {file, fs::path(file).parent_path().string() + "/./test.db"}) {
        const Outcome r = run({"admin", "backup", "--db", store.url(), same});
        EXPECT_EQ(r.status, 1) << same;
        EXPECT_NE(r.errors.find("is the store itself"), std::string::npos) << r.errors;
    }
    EXPECT_EQ(bytes(file), before);
}

TEST(BackupTest, RestoreRefusesABadCopyAndChangesNothing) {
    TestStore target(StoreKind::Sqlite);
    makeStore(target.url(), "Teacher_Now");
    const fs::path dir = fs::path(fileOf(target.url())).parent_path();
    // A sound copy, then changed as a file of its own.
    auto copyOf = [&](const std::string& name, const std::string& sql, int filler = 0) {
        // The source store lasts only for this call; the copy is made in the target's directory
        // and outlives it.
        TestStore source(StoreKind::Sqlite);
        makeStore(source.url(), "Teacher_Then", filler);
        const std::string file = (dir / name).string();
        server::backupSqlite(fileOf(source.url()), file);
        sqlite3* db = nullptr;
        // Opened through SQLite itself, so that the change is made without the server's own store
        // code.
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close_v2(db);
        return file;
    };
    const std::string damaged = copyOf("damaged.db", "", 2000);
    damage(damaged);
    // One above the highest version this program knows, the smallest step that must be refused.
    const std::string newer =
        copyOf("newer.db", "INSERT INTO schema_migrations (version) VALUES (" +
                               std::to_string(server::knownSchemaVersion() + 1) + ")");
    // Still a sound database, but without the table that marks it as a store of this program.
    const std::string foreign = copyOf("foreign.db", "DROP TABLE schema_migrations");
    const std::string junk = (dir / "junk.db").string();
    // As long as two pages, but with no SQLite header, so it cannot be opened as a database at
    // all.
    std::ofstream(junk) << std::string(8192, 'x');
    struct Case {
        std::string file;
        const char* words;
    };
    // Each file is bad in a different way, and the message must say which.
    const Case cases[] = {
        {damaged, "damaged"},
        {newer, "newer"},
        {foreign, "holds no sabora-server store"},
        {junk, "cannot be read"},
        {(dir / "missing.db").string(), "no backup file"},
    };
    const std::string store = fileOf(target.url());
    const std::string before = bytes(store);
    // Listed after the bad copies are made, as they lie in the same directory. A later difference
    // is then something a restore left behind.
    const std::set<std::string> names = namesIn(dir.string());
    for (const Case& c : cases) {
        const Outcome r = run({"admin", "restore", c.file, "--db", target.url()});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.errors.find(c.words), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("left as it was"), std::string::npos) << r.errors;
        EXPECT_EQ(bytes(store), before) << c.file;
        EXPECT_EQ(namesIn(dir.string()), names) << c.file;
    }
    // The store is opened only now, so that the comparisons of bytes and names above see just what
    // the restores did.
    EXPECT_EQ(teachers(target.url()), std::vector<std::string>{"Teacher_Now"});
}

// Opens the store as a program that knows nothing of our lock would: a plain SQLite
// connection in WAL mode (an older sabora-server, say).
struct PlainConnection {
    explicit PlainConnection(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // SQLite does not touch the file until it is first used. The statements make the
        // connection take its hold on the store, which in WAL mode lasts until it is closed.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT COUNT(*) FROM teachers", nullptr, nullptr,
                     nullptr);
    }
    ~PlainConnection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

TEST(BackupTest, RestoreRefusesAStoreThatAProcessHasOpen) {
    TestStore source(StoreKind::Sqlite);
    makeStore(source.url(), "Teacher_Then");
    const fs::path dir = fs::path(fileOf(source.url())).parent_path();
    const std::string copy = (dir / "copy.db").string();
    server::backupSqlite(fileOf(source.url()), copy);

    {
        // First holder: a running server. After the refusal it must still answer and still show
        // its own data, with nothing from the copy.
        TestServer server(StoreKind::Sqlite);
        server.addTeacher("Teacher_Now", "Physics");
        const Outcome r = run({"admin", "restore", copy, "--db", server.storeUrl()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("has the store"), std::string::npos) << r.errors;
        EXPECT_EQ(server.browser().get("/").status, 200);
        EXPECT_NE(server.snapshot().find("Teacher_Now"), std::string::npos);
        EXPECT_EQ(server.snapshot().find("Teacher_Then"), std::string::npos);
    }
    TestStore target(StoreKind::Sqlite);
    makeStore(target.url(), "Teacher_Now");
    {
        // Second holder: a connection without the server's lock, so the restore has to notice
        // SQLite's own use of the file. It closes with the block, before the store is read below.
        PlainConnection other(fileOf(target.url()));
        const Outcome r = run({"admin", "restore", copy, "--db", target.url()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("has the store"), std::string::npos) << r.errors;
    }
    EXPECT_EQ(teachers(target.url()), std::vector<std::string>{"Teacher_Now"});
}

TEST(BackupTest, NoServerStartsOnAStoreWhileARestoreRuns) {
    TestStore store(StoreKind::Sqlite);
    makeStore(store.url(), "Teacher_Now");
    // The test holds the lock in place of a running restore, until the end of the test.
    const server::StoreLock restoring(fileOf(store.url()), server::StoreLock::Mode::Exclusive);
    // Both ways into the store are tried, serving and an admin command. If the server did start,
    // run() would stop it and the status would not be 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"serve", "--db", store.url(), "--listen", "127.0.0.1:0",
                                   "--hash-cost", "min", "--hash-slots", "1"},
          std::vector<std::string>{"admin", "--db", store.url(), "add-teacher", "--name",
                                   "Teacher_New", "--subject", "Physics"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.errors.find("is being restored"), std::string::npos) << r.errors;
    }
}

TEST(BackupTest, RestoreReplacesAStoreWhoseLogStillHoldsWrites) {
    TestStore source(StoreKind::Sqlite);
    makeStore(source.url(), "Teacher_Then");
    const fs::path dir = fs::path(fileOf(source.url())).parent_path();
    const std::string copy = (dir / "copy.db").string();
    server::backupSqlite(fileOf(source.url()), copy);

    // A store left by a process that ended without a checkpoint: its last write is only in
    // the log beside it, which must not be read into the restored file.
    TestStore target(StoreKind::Sqlite);
    makeStore(target.url(), "Teacher_Now");
    const std::string store = fileOf(target.url());
    {
        PlainConnection crashed(store);
        // Closing the last connection normally copies the log into the store and deletes it. With
        // that switched off the log stays on disk, as after a crash.
        sqlite3_db_config(crashed.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(
            sqlite3_exec(crashed.db,
                         "INSERT INTO teachers (name, subject) VALUES ('Teacher_Logged', 'x')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    // Shows that the setup worked: with no log left behind, the checks below would prove nothing.
    ASSERT_GT(fs::file_size(store + "-wal"), 0u);
    const Outcome r = run({"admin", "restore", copy, "--db", target.url()});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_FALSE(fs::exists(store + "-wal"));
    EXPECT_FALSE(fs::exists(store + ".restoring"));
    // Exactly one name: Teacher_Logged would appear here if the old log had been read into the
    // restored file.
    EXPECT_EQ(teachers(target.url()), std::vector<std::string>{"Teacher_Then"});
    EXPECT_EQ(server::checkCopy(store), server::knownSchemaVersion());
}

TEST(BackupTest, OnPostgreSqlBackupAndRestorePointToItsOwnTools) {
    // The host does not exist, so the answer has to come without a connection to any database.
    const std::string url = "postgresql:///sabora?host=/nonexistent";
    const Outcome backup = run({"admin", "backup", "--db", url, "copy.dump"});
    // Status 2, as for a bad command line, where a backup that was tried and failed gives 1.
    EXPECT_EQ(backup.status, 2);
    EXPECT_NE(backup.errors.find("pg_dump"), std::string::npos) << backup.errors;
    const Outcome restore = run({"admin", "restore", "copy.dump", "--db", url});
    EXPECT_EQ(restore.status, 2);
    EXPECT_NE(restore.errors.find("pg_restore"), std::string::npos) << restore.errors;
    EXPECT_FALSE(fs::exists("copy.dump"));
}

} // namespace
} // namespace sabora::test
